/*
 * Downloads a resource straight into a file, chunk by chunk, without holding the whole body in
 * memory. DownloadTo opens the target first, gets a configured handle from openGet and lets
 * writeToFile receive the data. Success needs both a complete transfer and a successful flush; a
 * failed one empties the file again.
 */
#include "HttpFile.h"

#include "HttpClient.h"

#include <QFile>
#include <curl/curl.h>
#include <memory>

namespace platform {
namespace {

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;

// A handle for a GET of `address` with the limits of HttpClient.
CurlHandle openGet(const QByteArray& address) {
    // curl_global_init counts its calls, so this one beside HttpClient's is harmless.
    static const bool initialised = [] {
        // A static local is initialised once, and other threads arriving meanwhile wait for it.
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return true;
    }();
    Q_UNUSED(initialised);
    CurlHandle curl(curl_easy_init());
    if (!curl)
        return curl;
    const HttpClient::Limits limits = HttpClient::CurrentLimits();
    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, address.constData());
    // Keeps libcurl from using signals for timeouts, which would not suit transfers on several
    // threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are held to the same schemes, so a server cannot lead the request to a local file.
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(limits.connectTimeout.count()));
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.stallTimeout.count()));
    return curl;
}

size_t writeToFile(char* data, size_t size, size_t count, void* file) {
    const qint64 length = static_cast<qint64>(size * count);
    // A short write, as on a full disk, returns 0 for a non-empty chunk, and libcurl then aborts.
    return static_cast<QFile*>(file)->write(data, length) == length ? size * count : 0;
}

} // namespace

bool HttpFile::DownloadTo(const QString& url, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray address = url.toUtf8();
    CurlHandle curl = openGet(address);
    if (!curl)
        return false;
    // Without this, the page sent with a 404 would be stored as if it were the resource.
    curl_easy_setopt(curl.get(), CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, writeToFile);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &file);
    // QFile buffers its writes, so a write error may only show at the flush.
    if (curl_easy_perform(curl.get()) == CURLE_OK && file.flush())
        return true;
    // A broken-off body must not pass for the resource.
    file.resize(0);
    return false;
}

} // namespace platform
