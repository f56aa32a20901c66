/*
 * Turns GET and form POST requests into blocking libcurl transfers and hands back decoded text, or
 * nothing on failure. Get and PostForm share perform, while ContentLength runs a transfer of its
 * own that is cut off where the body starts. The limits live in atomics, so one thread may change
 * them while others start requests.
 */
#include "HttpClient.h"

#include "CurlEasy.h"

#include <QCoreApplication>
#include <QThread>
#include <QUrl>
#include <atomic>
#include <curl/curl.h>
#include <memory>
#include <mutex>

namespace platform {
namespace {

// These are long because libcurl's timeout options take that type. The starting values repeat the
// defaults of Limits in the header, so a change there is needed here too.
std::atomic<long> connectSeconds{15};
std::atomic<long> stallSeconds{30};
std::atomic<long> uiThreadTotalSeconds{30};

// The window waits for a request made on the UI thread: bound it in all.
void limitOnUiThread(CURL* h) {
    // Without an application object, or on a worker thread, no total limit is set here, so long
    // replies may take their time.
    const QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        curl_easy_setopt(h, CURLOPT_TIMEOUT, uiThreadTotalSeconds.load());
}

size_t appendBody(char* data, size_t size, size_t count, void* target) {
    static_cast<QByteArray*>(target)->append(data, static_cast<qsizetype>(size * count));
    // Any other count than the one delivered would make libcurl abort the transfer.
    return size * count;
}

QString decodeBody(const QByteArray& body) {
    QByteArrayView view(body);
    if (view.startsWith("\xEF\xBB\xBF"))
        view = view.sliced(3);
    return QString::fromUtf8(view);
}

// Runs one request; `post` is null for a GET.
OptionalText perform(const QString& url, const QByteArray* post) {
    const curl::EasyHandle easy = curl::NewEasyHandle(url.toUtf8());
    if (!easy)
        return std::nullopt;
    QByteArray body;
    CURL* h = easy.get();
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
    limitOnUiThread(h);
    if (post) {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        // libcurl does not copy these bytes, so the caller's array must live until the transfer
        // ends. The explicit size lets the body hold zero bytes.
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, post->constData());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, static_cast<long>(post->size()));
    }
    if (curl_easy_perform(h) != CURLE_OK)
        return std::nullopt;
    return decodeBody(body);
}

// Ends the transfer at the first byte of the body: only the headers are wanted.
size_t stopAtBody(char*, size_t, size_t, void*) {
    // Taking none of the bytes offered makes libcurl end with CURLE_WRITE_ERROR, which
    // ContentLength accepts.
    return 0;
}

QByteArray formEncode(const QString& text) {
    // Blanks are left alone here and become '+' afterwards, when a real plus is already %2B: "a
    // b+c" turns into "a b%2Bc", then "a+b%2Bc".
    QByteArray encoded = QUrl::toPercentEncoding(text, " ");
    encoded.replace(' ', '+');
    return encoded;
}

} // namespace

OptionalText HttpClient::Get(const QString& url) {
    return perform(url, nullptr);
}

OptionalText HttpClient::PostForm(const QString& url,
                                  const std::vector<std::pair<QString, QString>>& fields) {
    const QByteArray body = FormBody(fields);
    return perform(url, &body);
}

std::optional<qint64> HttpClient::ContentLength(const QString& url) {
    const curl::EasyHandle easy = curl::NewEasyHandle(url.toUtf8());
    if (!easy)
        return std::nullopt;
    CURL* h = easy.get();
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &stopAtBody);
    limitOnUiThread(h);
    // A reply without a body never reaches stopAtBody and ends with CURLE_OK.
    const CURLcode code = curl_easy_perform(h);
    // A write error is the stop at the body; the headers have been read by then.
    if (code != CURLE_OK && code != CURLE_WRITE_ERROR)
        return std::nullopt;
    curl_off_t announced = -1;
    curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    return static_cast<qint64>(announced);
}

QByteArray HttpClient::FormBody(const std::vector<std::pair<QString, QString>>& fields) {
    QByteArray body;
    for (const auto& [name, value] : fields) {
        // The separator goes before each field but the first: a=1 and b=2 give "a=1&b=2".
        if (!body.isEmpty())
            body.append('&');
        body.append(formEncode(name)).append('=').append(formEncode(value));
    }
    return body;
}

QString HttpClient::EncodeQueryValue(const QString& value) {
    // Unlike in a form body, a blank becomes %20 here. The encoded result is pure ASCII, so
    // Latin-1 loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

HttpClient::Limits HttpClient::CurrentLimits() {
    return {std::chrono::seconds(connectSeconds.load()), std::chrono::seconds(stallSeconds.load()),
            std::chrono::seconds(uiThreadTotalSeconds.load())};
}

void HttpClient::SetLimits(Limits limits) {
    connectSeconds = static_cast<long>(limits.connectTimeout.count());
    stallSeconds = static_cast<long>(limits.stallTimeout.count());
    uiThreadTotalSeconds = static_cast<long>(limits.uiThreadTotal.count());
}

} // namespace platform
