#pragma once

#include "Text.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <optional>
#include <utility>
#include <vector>

namespace platform {

// Blocking HTTP on libcurl. Every call runs to the end of the reply on the calling
// thread; calls from several threads at once are safe. The body is read as UTF-8
// whatever the status (a leading byte-order mark dropped); any transport failure gives
// an absent reply. Redirects are followed as curl::NewEasyHandle says, but a POST only
// to its own host: it would send its body on (for Last.fm, signed, with the session
// key). URLs are never logged: they carry access tokens.
class HttpClient {
public:
    // Limits that end a request that would otherwise hang for ever or fill the memory.
    // A request that passes one fails as a broken transfer does: an absent reply.
    struct Limits {
        std::chrono::seconds connectTimeout{15};
        // A transfer slower than 1 byte/s for this long is aborted.
        std::chrono::seconds stallTimeout{30};
        // A request made on the UI thread (the few that the window waits for) ends after
        // this long in all, so a server that trickles bytes cannot freeze the window.
        std::chrono::seconds uiThreadTotal{30};
        // A request made on any other thread ends after this long in all: a server that
        // sends a byte just before each stall limit would hold a worker for ever, and a
        // few such requests the whole pool that every list page waits for.
        std::chrono::seconds workerTotal{60};
        // The most bytes a reply body may hold. The largest real replies, the audio list
        // of a big library or a page of 100 wall posts, are a few megabytes, and Last.fm's
        // a few kilobytes; the body is then decoded and parsed whole in memory.
        qint64 maxBodyBytes = 64 * 1024 * 1024;
    };

    static OptionalText Get(const QString& url);
    // A form-encoded POST (application/x-www-form-urlencoded) of `fields` in order.
    static OptionalText PostForm(const QString& url,
                                 const std::vector<std::pair<QString, QString>>& fields);

    // A GET of which only the reply's headers are read (the body is not fetched): the
    // length the reply announces, -1 when it gives none; absent when the request failed.
    static std::optional<qint64> ContentLength(const QString& url);

    // The form body for `fields`: names and values form-encoded, a blank as '+'.
    static QByteArray FormBody(const std::vector<std::pair<QString, QString>>& fields);

    // Percent-encodes a value for a URL query: UTF-8, RFC 3986 unreserved kept.
    static QString EncodeQueryValue(const QString& value);

    static Limits CurrentLimits();
    static void SetLimits(Limits limits);
};

} // namespace platform
