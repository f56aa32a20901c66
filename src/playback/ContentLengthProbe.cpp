#include "ContentLengthProbe.h"

#include "platform/BlockingIoPool.h"
#include "platform/CurlEasy.h"

#include <QtConcurrent>
#include <curl/curl.h>

namespace Zandole::Helpers {

namespace {

// Ends the transfer at the first byte of the body: only the headers are wanted.
size_t stopAtBody(char*, size_t, size_t, void*) {
    return 0;
}

} // namespace

std::optional<qint64> ContentLengthProbe::Run(const QString& url) {
    const platform::curl::EasyHandle handle = platform::curl::NewEasyHandle(url.toUtf8());
    if (!handle)
        return std::nullopt;
    CURL* curl = handle.get();
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &stopAtBody);
    const CURLcode code = curl_easy_perform(curl);
    std::optional<qint64> length;
    // A write error is the stop at the body; the headers have been read by then.
    if (code == CURLE_OK || code == CURLE_WRITE_ERROR) {
        curl_off_t announced = -1;
        curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
        length = static_cast<qint64>(announced);
    }
    return length;
}

QFuture<std::optional<qint64>> ContentLengthProbe::Start(const QString& url) {
    return QtConcurrent::run(platform::BlockingIoPool::Instance(), [url] { return Run(url); });
}

} // namespace Zandole::Helpers
