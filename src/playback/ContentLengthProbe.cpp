#include "ContentLengthProbe.h"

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
    CURL* curl = curl_easy_init();
    if (!curl)
        return std::nullopt;
    const QByteArray address = url.toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 15L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 30L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &stopAtBody);
    const CURLcode code = curl_easy_perform(curl);
    std::optional<qint64> length;
    // A write error is the stop at the body; the headers have been read by then.
    if (code == CURLE_OK || code == CURLE_WRITE_ERROR) {
        curl_off_t announced = -1;
        curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
        length = static_cast<qint64>(announced);
    }
    curl_easy_cleanup(curl);
    return length;
}

QFuture<std::optional<qint64>> ContentLengthProbe::Start(const QString& url) {
    return QtConcurrent::run([url] { return Run(url); });
}

} // namespace Zandole::Helpers
