#include "HttpClient.h"

#include "CurlEasy.h"

#include <QCoreApplication>
#include <QThread>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <curl/curl.h>
#include <memory>
#include <mutex>

namespace platform {
namespace {

std::atomic<long> connectSeconds{15};
std::atomic<long> stallSeconds{30};
std::atomic<long> uiThreadTotalSeconds{30};
std::atomic<long> workerTotalSeconds{60};
std::atomic<qint64> maxBodyBytes{64 * 1024 * 1024};

constexpr int maxRedirects = 10;

// The window waits for a request made on the UI thread, a worker's pool for one made
// on a worker: either is bound in all.
std::chrono::seconds totalLimit() {
    const QCoreApplication* app = QCoreApplication::instance();
    const bool uiThread = app && QThread::currentThread() == app->thread();
    return std::chrono::seconds(uiThread ? uiThreadTotalSeconds.load() : workerTotalSeconds.load());
}

void limitInAll(CURL* h) {
    curl_easy_setopt(h, CURLOPT_TIMEOUT, static_cast<long>(totalLimit().count()));
}

struct Body {
    QByteArray bytes;
    qint64 limit = 0;
};

// Past the limit the transfer ends (a write error), as a broken one does.
size_t appendBody(char* data, size_t size, size_t count, void* target) {
    auto* body = static_cast<Body*>(target);
    const size_t bytes = size * count;
    if (static_cast<qint64>(bytes) > body->limit - body->bytes.size())
        return 0;
    body->bytes.append(data, static_cast<qsizetype>(bytes));
    return bytes;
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
    Body body{{}, maxBodyBytes.load()};
    CURL* h = easy.get();
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
    // A body announced longer than the limit fails before it is read.
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(body.limit));
    if (!post) {
        limitInAll(h);
        if (curl_easy_perform(h) != CURLE_OK)
            return std::nullopt;
        return decodeBody(body.bytes);
    }

    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, post->constData());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, static_cast<long>(post->size()));
    // curl would send the body on to any host a 307 or 308 names: a POST's redirects
    // are followed here instead, as curl follows them, within the time of one request.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    const QUrl origin(url);
    const auto deadline = std::chrono::steady_clock::now() + totalLimit();
    for (int redirects = 0;; ++redirects) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
        if (curl_easy_perform(h) != CURLE_OK)
            return std::nullopt;
        const char* next = nullptr;
        curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &next);
        if (!next)
            return decodeBody(body.bytes);
        const QByteArray target(next);
        // The handle itself keeps a request begun on https to https.
        if (redirects == maxRedirects || QUrl::fromEncoded(target).host() != origin.host())
            return std::nullopt;
        long status = 0;
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
        // Only a 307 or 308 keeps the method and the body; the others go on as a GET.
        if (status != 307 && status != 308)
            curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(h, CURLOPT_URL, target.constData());
        body.bytes.clear();
    }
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
    limitInAll(h);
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
            std::chrono::seconds(uiThreadTotalSeconds.load()),
            std::chrono::seconds(workerTotalSeconds.load()), maxBodyBytes.load()};
}

void HttpClient::SetLimits(Limits limits) {
    connectSeconds = static_cast<long>(limits.connectTimeout.count());
    stallSeconds = static_cast<long>(limits.stallTimeout.count());
    uiThreadTotalSeconds = static_cast<long>(limits.uiThreadTotal.count());
    workerTotalSeconds = static_cast<long>(limits.workerTotal.count());
    maxBodyBytes = limits.maxBodyBytes;
}

} // namespace platform
