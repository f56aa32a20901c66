#pragma once

#include <QByteArray>
#include <curl/curl.h>
#include <memory>

namespace platform::curl {

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

// A new easy handle for `address` with what every request of ours shares: no signals
// (worker threads), http and https only (https alone, redirects included, when
// `address` is https), at most ten redirects, the connect time-out and the stall limit
// of HttpClient::CurrentLimits(). Null when curl cannot make one.
EasyHandle NewEasyHandle(const QByteArray& address);

} // namespace platform::curl
