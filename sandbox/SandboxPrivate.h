#pragma once

#include "Catalogue.h"
#include "Sandbox.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace sandbox {

// The decoded pairs of a query or form body; the first of a repeated name counts.
class Params {
public:
    static Params Parse(const QByteArray& encoded);
    std::optional<QString> value(const QString& name) const;
    QString text(const QString& name) const { return value(name).value_or(QString()); }
    bool has(const QString& name) const { return value(name).has_value(); }
    const std::vector<std::pair<QString, QString>>& pairs() const { return m_pairs; }

private:
    std::vector<std::pair<QString, QString>> m_pairs;
};

// What a handler answers; written to the wire by the server.
struct Reply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "text/xml; charset=utf-8";
    std::vector<std::pair<QByteArray, QByteArray>> headers;

    static Reply Html(int status, const QString& html);
    static Reply Redirect(const QString& location);
};

class Sandbox::Private {
public:
    Private(quint16 port, const QString& nameSuffix);
    ~Private();

    void route(const httplib::Request& req, httplib::Response& res);

    // Each handler takes the request path and its decoded parameters.
    Reply rest(const QString& method, const Params& params);
    Reply token(const Params& params);
    Reply captchaImage(const Params& params);
    Reply validationPage(const Params& params);
    Reply validationConfirm(const Params& params);
    Reply lastFmAuthPage(const Params& params);
    Reply lastFmGrant(const Params& params);
    Reply lastFmService(const Params& params, bool post);
    Reply picture(const QString& path);
    // Audio is streamed, so it writes the response itself.
    void audio(const QString& path, const QByteArray& range, httplib::Response& res);

    // Whether the validation check `sid` refuses; absent when there is no such check.
    // `end` removes the check, so that it answers once.
    std::optional<bool> validationRefused(const QString& sid, bool end);
    AudioFaults faultsFor(const QString& path) const;
    std::optional<QByteArray> trackFile(const QString& path);
    void resetState();

    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    quint16 port = 0;
    QString base;
    // Read by every server thread at once: const, so that no read detaches a list the
    // tests share (a non-const walk of a shared QList copies it, racing the others).
    std::unique_ptr<const Catalogue> catalogue;

    // Drawn once per sandbox.
    QString accessToken;
    QString clientId;
    QString clientSecret;
    QString lastFmApiKey;
    QString lastFmSecret;
    QString lastFmSeedSession;
    QString lastFmUser;

    std::atomic<bool> stopping{false};

    // Everything below is guarded by `mutex`.
    mutable std::mutex mutex;
    struct Removed {
        Track track;
        qsizetype index;
    };
    QList<Track> own;
    QList<Removed> removed;
    int nextAid = 0;
    std::map<QString, QString> captchas; // sid -> answer
    int nextCaptcha = 0;
    std::map<QString, bool> validations; // sid -> refused
    std::set<QString> lastFmTokens;      // issued, not yet exchanged
    std::map<QString, QString> sessions; // session key -> Last.fm user name
    std::vector<Scrobble> scrobbles;
    std::vector<Request> requests;
    AudioFaults faults;
    std::map<QString, AudioFaults> faultsByPath;
    std::map<QString, QByteArray> audioCache;
};

// Random lowercase hexadecimal digits.
QString RandomHex(int digits);
QString HtmlEscape(const QString& text);
// An HTML page of the stand-in services; `head` is markup added to its head.
QString page(const QString& title, const QString& body, const QString& head = {});

} // namespace sandbox
