#include "CurlEasy.h"

#include "HttpClient.h"

#include <mutex>

namespace platform::curl {

EasyHandle NewEasyHandle(const QByteArray& address) {
    // curl's global set-up is not thread-safe; run it once before the first handle.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    EasyHandle handle(curl_easy_init());
    if (!handle)
        return handle;
    const HttpClient::Limits limits = HttpClient::CurrentLimits();
    CURL* h = handle.get();
    curl_easy_setopt(h, CURLOPT_URL, address.constData());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    // A request begun on https keeps to https, in the redirects curl follows and in those
    // a caller follows on the same handle: plain http would hand its address (and the
    // body of a POST) to anyone on the way.
    const char* protocols = address.left(6).toLower() == "https:" ? "https" : "http,https";
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, protocols);
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(limits.connectTimeout.count()));
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.stallTimeout.count()));
    return handle;
}

} // namespace platform::curl
