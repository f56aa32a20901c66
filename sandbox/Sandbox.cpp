/*
 * Runs an HTTP server on the loopback interface that plays the part of a music service, and gives
 * its owner the means to inspect and steer it. The constructor binds the port, builds the
 * catalogue around the resulting base address, creates the credentials and only then starts the
 * listening thread. Each GET or POST enters through route(), which records it and picks a handler;
 * most return a Reply that route() writes out, while audio is streamed by callbacks that outlive
 * the handler. Worker threads and public methods share the changing state under one mutex; the
 * catalogue and credentials are set before the thread starts and read without it.
 */
#include "Sandbox.h"

#include "Media.h"
#include "SandboxPrivate.h"

#include <QRandomGenerator>
#include <QUrl>
#include <chrono>
#include <functional>
#include <httplib.h>
#include <stdexcept>
#include <sys/socket.h>

namespace sandbox {
namespace {

// Enough workers for a player, several downloads and test requests at once; a
// throttled download holds its worker for as long as it runs.
constexpr size_t kWorkers = 32;
// The most a single write sends. It also sets how often an unthrottled download comes back to
// check for its cut-off point and for shutdown.
constexpr qint64 kChunk = 64 * 1024;

// Both ends are inclusive, as in the HTTP header, so the length is last - first + 1.
struct ByteRange {
    qint64 first = 0;
    qint64 last = 0;
};

// One "bytes=a-b", "bytes=a-" or "bytes=-n" range; nullopt for anything else, which is
// then served whole as HTTP allows. `unsatisfiable` is set when the range lies past the end.
std::optional<ByteRange> parseRange(const QByteArray& header, qint64 size, bool& unsatisfiable) {
    unsatisfiable = false;
    const QByteArray value = header.trimmed();
    // A list of several ranges is not supported and is treated like no range at all.
    if (!value.startsWith("bytes=") || value.contains(','))
        return std::nullopt;
    const QByteArray rangeSet = value.mid(6).trimmed();
    const qsizetype dash = rangeSet.indexOf('-');
    if (dash < 0)
        return std::nullopt;
    const QByteArray from = rangeSet.left(dash).trimmed(), to = rangeSet.mid(dash + 1).trimmed();
    bool okFrom = false, okTo = false;
    const qint64 a = from.toLongLong(&okFrom), b = to.toLongLong(&okTo);
    // The suffix form counts from the end: "bytes=-200" of a 1000 byte file gives 800 to 999, and
    // a suffix longer than the file gives all of it. "bytes=-0" asks for nothing and is reported
    // as unsatisfiable.
    if (from.isEmpty()) {
        if (!okTo || b <= 0) {
            unsatisfiable = okTo;
            return std::nullopt;
        }
        return ByteRange{std::max<qint64>(0, size - b), size - 1};
    }
    // A malformed or reversed range such as "bytes=500-400" is ignored, so the whole file is sent,
    // in contrast to the 416 reply for a start beyond the end.
    if (!okFrom || a < 0 || (!to.isEmpty() && (!okTo || b < a)))
        return std::nullopt;
    if (a >= size) {
        unsatisfiable = true;
        return std::nullopt;
    }
    // An end past the file is cut back: "bytes=900-5000" of 1000 bytes gives 900 to 999.
    return ByteRange{a, to.isEmpty() ? size - 1 : std::min(b, size - 1)};
}

QByteArray statusText(int status) {
    switch (status) {
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Error";
    }
}

} // namespace

// ---- Params, Reply, helpers ----

Params Params::Parse(const QByteArray& encoded) {
    Params params;
    for (const QByteArray& piece : encoded.split('&')) {
        if (piece.isEmpty())
            continue;
        const qsizetype equals = piece.indexOf('=');
        // Split at the first '=' only, so a value may contain more of them. A piece without one
        // becomes a name with an empty value.
        QByteArray name = equals < 0 ? piece : piece.left(equals);
        QByteArray value = equals < 0 ? QByteArray() : piece.mid(equals + 1);
        // Plus signs must be turned into spaces before percent-decoding; the other way round, an
        // encoded plus would be lost too. "1%2B2+3" becomes "1+2 3".
        name.replace('+', ' ');
        value.replace('+', ' ');
        params.m_pairs.emplace_back(QString::fromUtf8(QByteArray::fromPercentEncoding(name)),
                                    QString::fromUtf8(QByteArray::fromPercentEncoding(value)));
    }
    return params;
}

// Returns the first match when a name is repeated. An absent name gives nullopt, which callers can
// tell from one sent with an empty value.
std::optional<QString> Params::value(const QString& name) const {
    for (const auto& [key, value] : m_pairs) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

Reply Reply::Html(int status, const QString& html) {
    return Reply{status, html.toUtf8(), "text/html; charset=utf-8", {}};
}

Reply Reply::Redirect(const QString& location) {
    Reply reply = Html(302, "<!DOCTYPE html><html><body><a href=\"" + HtmlEscape(location) +
                                "\">Continue</a></body></html>");
    // The header needs the percent-encoded address, while the link in the body above needs the
    // HTML-escaped one.
    reply.headers.emplace_back("Location", QUrl(location).toEncoded());
    return reply;
}

QString RandomHex(int digits) {
    QString text;
    auto* random = QRandomGenerator::system();
    // Each round adds eight digits, padded with zeros so that small numbers don't shorten the
    // text. For 20 digits it runs three times and cuts 24 down to 20.
    while (text.size() < digits)
        text += QString::number(random->generate(), 16).rightJustified(8, '0');
    return text.left(digits);
}

QString HtmlEscape(const QString& text) {
    // Qt's function leaves the single quote alone, so it is replaced here. This has to come
    // second, or the ampersand of the new entity would be escaped again.
    return text.toHtmlEscaped().replace('\'', "&#39;");
}

// Only the title is escaped. `body` and `head` are inserted as ready HTML, so callers must escape
// any plain text they put in them.
QString page(const QString& title, const QString& body, const QString& head) {
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + HtmlEscape(title) +
           "</title>" + head + "</head>\n<body style=\"font-family:sans-serif;margin:2em\">" +
           body + "</body></html>\n";
}

QByteArray LargeAudioBytes(qint64 total, qint64 offset, qint64 length) {
    return media::SteadyWavBytes(total, offset, length);
}

// ---- Private ----

Sandbox::Private::Private(quint16 requestedPort, const QString& nameSuffix)
    : server(std::make_unique<httplib::Server>()) {
    server->new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
    // SO_REUSEADDR only: the library's default SO_REUSEPORT would let a second
    // sandbox share a port that is taken instead of failing.
    server->set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    auto handle = [this](const httplib::Request& req, httplib::Response& res) { route(req, res); };
    // One catch-all handler serves both verbs, which leaves the choice of handler and the 404
    // reply to route() and lets it record unknown paths too.
    server->Get(".*", handle);
    server->Post(".*", handle);
    const bool bound = requestedPort == 0
                           ? (port = quint16(server->bind_to_any_port("127.0.0.1"))) > 0
                           : server->bind_to_port("127.0.0.1", requestedPort);
    if (!bound)
        throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(requestedPort));
    if (requestedPort != 0)
        port = requestedPort;
    // Needs the final port, so it comes after binding. The catalogue is given this base address
    // and therefore can't be built any earlier.
    base = QStringLiteral("http://127.0.0.1:%1").arg(port);
    auto built = std::make_unique<Catalogue>(base);
    if (!nameSuffix.isEmpty())
        built->appendToNames(nameSuffix);
    catalogue = std::move(built);

    // The random values are drawn once per sandbox and not in resetState(), so a configuration
    // handed out earlier still works after a reset.
    accessToken = RandomHex(64);
    clientId = "5123456";
    const QString alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int i = 0; i < 20; ++i)
        clientSecret += alphabet[QRandomGenerator::system()->bounded(int(alphabet.size()))];
    lastFmApiKey = RandomHex(32);
    lastFmSecret = RandomHex(32);
    lastFmSeedSession = RandomHex(32);
    lastFmUser = "sandbox_listener";
    // Needs the catalogue, the seed session and the user name, all of which are set above.
    resetState();

    thread = std::thread([this] { server->listen_after_bind(); });
    // Returns only once the server reports that it is running, so callers can send requests at
    // once and the destructor's stop() meets a running server.
    while (!server->is_running())
        std::this_thread::yield();
}

Sandbox::Private::~Private() {
    // Set before stop() so that throttled downloads give up their waiting and free their workers;
    // otherwise join() could last as long as the slowest of them.
    stopping = true;
    server->stop();
    thread.join();
}

// Restores everything requests or tests may have changed. The port, the credentials and the cached
// audio stay, since the cache depends on the catalogue alone.
void Sandbox::Private::resetState() {
    std::lock_guard lock(mutex);
    own.clear();
    // The user's list starts as a copy of the matching catalogue tracks, so additions and
    // deletions never touch the catalogue itself.
    for (const Track& t : catalogue->tracks) {
        if (t.ownerId == catalogue->userId)
            own.append(t);
    }
    removed.clear();
    nextAid = 5001;
    captchas.clear();
    nextCaptcha = 0;
    validations.clear();
    lastFmTokens.clear();
    sessions.clear();
    // The seed session is valid from the start, without going through the authorisation pages.
    sessions[lastFmSeedSession] = lastFmUser;
    scrobbles.clear();
    requests.clear();
    faults = {};
    faultsByPath.clear();
}

void Sandbox::Private::route(const httplib::Request& req, httplib::Response& res) {
    Request recorded;
    recorded.method = QByteArray::fromStdString(req.method);
    recorded.path = QByteArray::fromStdString(req.path);
    // Taken from the raw target so that Params::Parse() does the decoding, keeping order and
    // repeats.
    const auto mark = req.target.find('?');
    if (mark != std::string::npos)
        recorded.rawQuery = QByteArray::fromStdString(req.target.substr(mark + 1));
    recorded.body = QByteArray::fromStdString(req.body);
    recorded.range = QByteArray::fromStdString(req.get_header_value("Range"));
    {
        // Recorded before any handler runs, so requests that end in an error are kept as well. The
        // scope ends here because handlers take the same mutex themselves.
        std::lock_guard lock(mutex);
        requests.push_back(recorded);
    }
    // Byte ranges are honoured by the audio handler alone; the server library would
    // otherwise cut any reply body, error pages included, to a requested range. The
    // request object is the server's own mutable one.
    const_cast<httplib::Request&>(req).ranges.clear();

    const QString path = QString::fromUtf8(recorded.path);
    const bool post = recorded.method == "POST";
    // Leaves early because audio writes to `res` directly and streams, instead of returning a
    // finished Reply.
    if (path.startsWith("/audio/") || path.startsWith("/large/"))
        return audio(path, recorded.range, res);

    const Params params = Params::Parse(recorded.rawQuery);
    Reply reply;
    // Strips "/method/" (8 characters) and ".xml" (4): the 21 characters of
    // "/method/users.get.xml" give mid(8, 9), "users.get". In the chain below, the general ".png"
    // test must stay after "/captcha.png", which it would also match.
    if (path.startsWith("/method/") && path.endsWith(".xml") && !post)
        reply = rest(path.mid(8, path.size() - 12), params);
    else if (path == "/token")
        reply = token(params);
    else if (path == "/captcha.png")
        reply = captchaImage(params);
    else if (path == "/validate")
        reply = validationPage(params);
    else if (path == "/validate/confirm")
        reply = validationConfirm(params);
    else if (path == "/blank.html")
        reply = Reply::Html(200, "<!DOCTYPE html><html><head><title>OAuth Blank</title></head>"
                                 "<body></body></html>");
    else if (path == "/lastfm/api/auth/")
        reply = lastFmAuthPage(params);
    else if (path == "/lastfm/api/grant")
        reply = lastFmGrant(params);
    else if (path == "/lastfm/2.0/")
        reply = lastFmService(post ? Params::Parse(recorded.body) : params, post);
    else if (path.endsWith(".png"))
        reply = picture(path);
    else
        reply = Reply::Html(404, "<!DOCTYPE html><html><body>Not Found</body></html>");

    res.status = reply.status;
    for (const auto& [name, value] : reply.headers)
        res.set_header(name.toStdString(), value.toStdString());
    res.set_content(reply.body.toStdString(), reply.contentType.toStdString());
}

// Faults set for a path replace the general ones completely; the two are not merged. A path given
// default faults is thus exempt from the general ones.
AudioFaults Sandbox::Private::faultsFor(const QString& path) const {
    std::lock_guard lock(mutex);
    const auto it = faultsByPath.find(path);
    return it != faultsByPath.end() ? it->second : faults;
}

std::optional<QByteArray> Sandbox::Private::trackFile(const QString& path) {
    if (!path.startsWith("/audio/") || !path.endsWith(".wav"))
        return std::nullopt;
    // Removes "/audio/" (7 characters) and ".wav" (4), leaving the catalogue key.
    const QString key = path.mid(7, path.size() - 11);
    const Track* track = catalogue->track(key);
    if (!track)
        return std::nullopt;
    // Held while the tone is generated, so simultaneous first requests for a track produce it
    // once. The returned QByteArray shares its data with the cache, so handing it out is cheap and
    // it stays valid after the lock is released.
    std::lock_guard lock(mutex);
    auto it = audioCache.find(key);
    if (it == audioCache.end())
        it = audioCache.emplace(key, media::ToneWav(track->duration, catalogue->frequency(*track)))
                 .first;
    return it->second;
}

void Sandbox::Private::audio(const QString& path, const QByteArray& rangeHeader,
                             httplib::Response& res) {
    // The whole file as a size and a source of any piece of it.
    qint64 size = 0;
    std::function<QByteArray(qint64, qint64)> piece;
    if (const auto file = trackFile(path)) {
        size = file->size();
        // Captures its own handle on the bytes, because the server calls it after this function
        // has returned.
        piece = [file = *file](qint64 offset, qint64 length) { return file.mid(offset, length); };
    } else if (path.startsWith("/large/") && path.endsWith(".wav")) {
        bool ok = false;
        // The path itself names the size: "/large/1000.wav" is a file of 1000 bytes. Anything that
        // is no number, is smaller than a WAV header or exceeds 32 bits is set to zero and not
        // found.
        size = path.mid(7, path.size() - 11).toLongLong(&ok);
        if (!ok || size < media::kWavHeaderSize || size > 0xFFFFFFFFll)
            size = 0;
        piece = [size](qint64 offset, qint64 length) {
            return media::SteadyWavBytes(size, offset, length);
        };
    }
    const AudioFaults fault = faultsFor(path);
    // A missing file wins over a configured fault, and a fault status below 400 has no effect.
    if (size == 0 || fault.status >= 400) {
        const int status = size == 0 ? 404 : fault.status;
        res.status = status;
        res.set_content(statusText(status).toStdString(), "text/plain");
        return;
    }

    bool unsatisfiable = false;
    const std::optional<ByteRange> range = parseRange(rangeHeader, size, unsatisfiable);
    res.set_header("Accept-Ranges", "bytes");
    if (unsatisfiable) {
        res.status = 416;
        res.set_header("Content-Range", "bytes */" + std::to_string(size));
        return;
    }
    // `first` is a position in the file and `length` the size of the body: for "bytes=100-199"
    // they are 100 and 100. The offsets the server passes in later count from the start of the
    // body.
    const qint64 first = range ? range->first : 0;
    const qint64 length = range ? range->last - range->first + 1 : size;
    res.status = range ? 206 : 200;
    if (range) {
        res.set_header("Content-Range", "bytes " + std::to_string(range->first) + '-' +
                                            std::to_string(range->last) + '/' +
                                            std::to_string(size));
    }

    // The body is written in chunks by the server's worker; faults shape the writing.
    struct Progress {
        std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    };
    auto progress = std::make_shared<Progress>();
    // Counted in bytes of the body, not of the file, and capped at its length; -1 means no cut.
    // The full length is still announced unless noContentLength is set, so the client sees the
    // body end too early.
    const qint64 cut = fault.dropAfterBytes >= 0 ? std::min(fault.dropAfterBytes, length) : -1;
    const qint64 rate = fault.bytesPerSecond;
    // Writes the piece at `offset` of the body; false ends the connection.
    auto writeAt = [this, piece, first, length, cut, rate, progress](qint64 offset,
                                                                     httplib::DataSink& sink) {
        if (cut >= 0 && offset >= cut)
            return false;
        // With a body of 100000 bytes and a cut at 70000, the writes are 65536 and 4464 bytes, and
        // the next call returns false.
        qint64 n = std::min(kChunk, length - offset);
        if (cut >= 0)
            n = std::min(n, cut - offset);
        // At 100000 bytes per second a write is 5000 bytes. The one at offset 5000 is due (5000 +
        // 5000) / 100000 s = 100 ms after the start and is held back until then. Very low rates
        // still send one byte at a time, as zero would make no progress.
        if (rate > 0) {
            // Send a twentieth of a second's worth, then wait until the average rate
            // over the whole body is back at `rate`.
            n = std::min(n, std::max<qint64>(1, rate / 20));
            const auto due =
                progress->start + std::chrono::microseconds((offset + n) * 1'000'000 / rate);
            while (std::chrono::steady_clock::now() < due) {
                if (stopping)
                    return false;
                // Sleeps at most 50 ms at a time so that `stopping` is noticed soon, however long
                // the wait is.
                std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
                    due - std::chrono::steady_clock::now(), std::chrono::milliseconds(50)));
            }
        }
        if (stopping)
            return false;
        // Turns the body offset into a file offset; this is what makes a ranged reply start at the
        // right byte.
        const QByteArray bytes = piece(first + offset, n);
        return sink.write(bytes.constData(), size_t(bytes.size()));
    };
    if (fault.noContentLength) {
        // Without a length the end of the body is the end of the connection, so the
        // writer ends it once everything is out.
        res.set_content_provider("audio/wav",
                                 [writeAt, length](size_t offset, httplib::DataSink& sink) {
                                     if (qint64(offset) >= length)
                                         return false;
                                     return writeAt(qint64(offset), sink);
                                 });
        res.set_header("Connection", "close");
    } else {
        res.set_content_provider(size_t(length), "audio/wav",
                                 [writeAt](size_t offset, size_t, httplib::DataSink& sink) {
                                     return writeAt(qint64(offset), sink);
                                 });
    }
}

Reply Sandbox::Private::picture(const QString& path) {
    // "/photos/u100_200.png", "/lastfm/i/u/300x300/<name>.png"
    const QString name = path.section('/', -1).chopped(4);
    int size = 0;
    if (path.startsWith("/photos/")) {
        // "u100_200" gives 200. Text that is no number gives 0 and so ends in the 404 below.
        size = name.section('_', -1).toInt();
    } else if (path.startsWith("/lastfm/i/u/")) {
        const QString dimension = path.section('/', -2, -2);
        // Accepts "300x300" as 300 and also a form such as "34s" as 34.
        size = dimension.section('x', 0, 0).remove('s').toInt();
    }
    if (size <= 0 || size > 1000)
        return Reply::Html(404, "<!DOCTYPE html><html><body>Not Found</body></html>");
    // Derived from the name, so different pictures can be told apart. Together with the bits set
    // below, each colour channel lies between 0x20 and 0x7F.
    const quint32 colour = qHash(name) & 0x7F7F7F; // darkish, so white text reads on it
    return Reply{200, media::SolidPng(size, size, colour | 0x202020), "image/png", {}};
}

// ---- Sandbox ----

Sandbox::Sandbox()
    : Sandbox(Options{}) {}

Sandbox::Sandbox(Options options)
    : d(std::make_unique<Private>(options.port, options.nameSuffix)) {}

Sandbox::~Sandbox() = default;

quint16 Sandbox::port() const {
    return d->port;
}

QString Sandbox::baseUrl() const {
    return d->base;
}

// The paths must stay in step with those route() tests for; changing one side alone would send
// clients to the 404 page.
platform::Configuration Sandbox::configuration() const {
    platform::Configuration config;
    config.restBase = d->base + "/method/";
    config.tokenEndpoint = d->base + "/token";
    config.validationRedirect = d->base + "/blank.html";
    config.clientId = d->clientId;
    config.clientSecret = d->clientSecret;
    config.lastFmAuthPage = d->base + "/lastfm/api/auth/?";
    config.lastFmService = d->base + "/lastfm/2.0/";
    // The callback must not be a prefix of the sandbox's own pages, which the
    // authorisation web view visits first, so it names the loopback host by name.
    config.lastFmRedirectUri = "http://localhost";
    config.lastFmApiKey = d->lastFmApiKey;
    config.lastFmSecret = d->lastFmSecret;
    return config;
}

void Sandbox::writeConfiguration(const QString& path) const {
    platform::Configuration::WriteFile(configuration(), path);
}

QString Sandbox::accessToken() const {
    return d->accessToken;
}

QString Sandbox::userId() const {
    return d->catalogue->userId;
}

QString Sandbox::lastFmSessionKey() const {
    return d->lastFmSeedSession;
}

QString Sandbox::lastFmUserName() const {
    return d->lastFmUser;
}

// Returns a copy made under the lock, so later requests don't alter what the caller holds.
QList<Track> Sandbox::userTracks() const {
    std::lock_guard lock(d->mutex);
    return d->own;
}

QList<Track> Sandbox::catalogue() const {
    return d->catalogue->tracks;
}

QByteArray Sandbox::audioFile(const QString& url) const {
    // Addresses outside this sandbox give an empty array, as do "/large/" ones, which trackFile()
    // doesn't handle. For a track these are the bytes the server sends when no faults are set.
    if (!url.startsWith(d->base + '/'))
        return {};
    return d->trackFile(QUrl(url).path()).value_or(QByteArray());
}

QString Sandbox::largeAudioUrl(qint64 bytes) const {
    // Sizes below the WAV header are raised to 44, the smallest that audio() accepts, so 10 gives
    // "/large/44.wav".
    return QStringLiteral("%1/large/%2.wav")
        .arg(d->base)
        .arg(std::max<qint64>(bytes, media::kWavHeaderSize));
}

void Sandbox::setAudioFaults(const AudioFaults& faults) {
    std::lock_guard lock(d->mutex);
    d->faults = faults;
}

void Sandbox::setAudioFaults(const QString& url, const AudioFaults& faults) {
    std::lock_guard lock(d->mutex);
    // Stored under the path alone, because faultsFor() compares it with the request's path, which
    // has no host or query.
    d->faultsByPath[QUrl(url).path()] = faults;
}

// Affects requests that arrive later; a download already running keeps the faults it started with.
void Sandbox::clearAudioFaults() {
    std::lock_guard lock(d->mutex);
    d->faults = {};
    d->faultsByPath.clear();
}

// Gives the text that solves the captcha, or an empty string when `sid` is unknown, for instance
// after a reset.
QString Sandbox::captchaKey(const QString& sid) const {
    std::lock_guard lock(d->mutex);
    const auto it = d->captchas.find(sid);
    return it == d->captchas.end() ? QString() : it->second;
}

std::vector<Scrobble> Sandbox::scrobbles() const {
    std::lock_guard lock(d->mutex);
    return d->scrobbles;
}

std::vector<Request> Sandbox::requests() const {
    std::lock_guard lock(d->mutex);
    return d->requests;
}

void Sandbox::clearRequests() {
    std::lock_guard lock(d->mutex);
    d->requests.clear();
}

// The server keeps running, so a request handled at the same time may be recorded just before or
// just after the lists are emptied.
void Sandbox::reset() {
    d->resetState();
}

} // namespace sandbox
