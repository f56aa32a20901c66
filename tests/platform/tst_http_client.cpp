/*
 * Sends real requests through HttpClient, and through a bare curl handle for the https redirects,
 * to servers on the loopback address, then checks both the reply and what the server heard. A
 * failed request shows as an absent optional, which is kept apart from an empty body. The client's
 * limits are shared by the whole process, so a test that shortens them saves the old ones and sets
 * them back before it checks the reply. Where a server lives on the test's own event loop, the
 * request runs on a worker while the main thread keeps that loop turning.
 */
#include "TestHttpServer.h"
#include "platform/CurlEasy.h"
#include "platform/HttpClient.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtConcurrent>
#include <QtTest>
#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace platform;

// Lets a scripted reply be a column of a data table and be fetched by QFETCH. It has to stand
// outside any namespace.
Q_DECLARE_METATYPE(test::ScriptedReply)

namespace {

// Answers every connection, one after the other, with the headers at once and then a
// body of 20 bytes, one byte every 250 ms; on a thread of its own, so that a request
// blocking the test's main thread still gets its bytes.
class TrickleServer {
public:
    // The address leaves the port at 0, so the system picks a free one and getsockname reads it
    // back. The thread starts even if a step failed, as the destructor joins it unconditionally.
    TrickleServer() {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
            ::listen(m_listener, 4) == 0 &&
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    // The order matters: the flag ends the sending loop within one 250 ms step, and shutdown wakes
    // a thread waiting in accept. The descriptor is closed after the join, so its number cannot be
    // reused while the thread still holds it.
    ~TrickleServer() {
        m_stop = true;
        ::shutdown(m_listener, SHUT_RDWR);
        m_thread.join();
        ::close(m_listener);
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/trickle").arg(m_port); }

private:
    void serve() {
        while (!m_stop) {
            const int connection = ::accept(m_listener, nullptr, nullptr);
            if (connection < 0)
                return;
            char request[2048];
            // The content of the request does not matter. It is read because closing a socket with
            // unread input can reset the connection and lose the end of the reply.
            [[maybe_unused]] const auto read = ::recv(connection, request, sizeof request, 0);
            const QByteArray headers =
                "HTTP/1.1 200 OK\r\nContent-Length: 20\r\nConnection: close\r\n\r\n";
            // A client that ran into its limit has already hung up. MSG_NOSIGNAL turns the write
            // into an error that ends the loop, where SIGPIPE would end the whole test program.
            bool open = ::send(connection, headers.constData(), headers.size(), MSG_NOSIGNAL) > 0;
            for (int sent = 0; open && sent < 20 && !m_stop; ++sent) {
                std::this_thread::sleep_for(std::chrono::milliseconds(250));
                open = ::send(connection, "x", 1, MSG_NOSIGNAL) == 1;
            }
            ::close(connection);
        }
    }

    int m_listener = -1;
    quint16 m_port = 0;
    // Written by the destructor's thread and read by the serving one, hence atomic.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// A loopback https server with a certificate of its own (made by openssl, for 127.0.0.1):
// "/start" answers with a redirect to the address it is given, any other path with
// "landed". It answers on the thread that made it, so requests to it run on a worker.
class TlsRedirectServer : public QObject {
public:
    // Returns false if openssl cannot be run, takes over 20 s or fails, or if its files cannot be
    // read, so the caller can name the cause. The other members give usable addresses only after
    // this has succeeded.
    bool start() {
        QProcess openssl;
        // -nodes leaves the key without a passphrase, so QSslKey can load it unattended. The
        // subjectAltName entry is needed because a client that connects by IP address looks for
        // that address in the certificate.
        openssl.start("openssl",
                      {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                       "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1", "-addext",
                       "subjectAltName=IP:127.0.0.1", "-keyout", m_files.filePath("key.pem"),
                       "-out", certificateFile()});
        if (!openssl.waitForFinished(20000) || openssl.exitCode() != 0)
            return false;
        QFile key(m_files.filePath("key.pem"));
        if (!key.open(QIODevice::ReadOnly))
            return false;
        const auto certificates = QSslCertificate::fromPath(certificateFile());
        if (certificates.isEmpty())
            return false;
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(certificates.first());
        configuration.setPrivateKey(QSslKey(&key, QSsl::Ec));
        // The server asks its client for no certificate. The client's own check of the server is
        // not affected.
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        m_server.setSslConfiguration(configuration);
        // One signal may stand for several waiting connections, so the queue is emptied each time.
        // QSslServer announces a socket after its handshake, so serve() deals with plain HTTP
        // text.
        connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                serve(socket);
        });
        return m_server.listen(QHostAddress::LocalHost);
    }
    QString baseUrl() const {
        return QStringLiteral("https://127.0.0.1:%1").arg(m_server.serverPort());
    }
    // The certificate is self-signed, so this same file also serves as the authority a client has
    // to trust.
    QString certificateFile() const { return m_files.filePath("cert.pem"); }
    void setLocation(const QByteArray& location) { m_location = location; }

private:
    void serve(QTcpSocket* socket) {
        auto request = std::make_shared<QByteArray>();
        // A request may arrive in parts, so the bytes are gathered until the blank line that ends
        // the headers. The shared buffer lives as long as this connection's lambda. A body is not
        // waited for, which suits the GETs sent here.
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
            request->append(socket->readAll());
            if (!request->contains("\r\n\r\n"))
                return;
            const QByteArray reply = request->startsWith("GET /start ")
                                         ? "HTTP/1.1 302 Found\r\nLocation: " + m_location +
                                               "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"
                                         : QByteArray("HTTP/1.1 200 OK\r\nContent-Length: "
                                                      "6\r\nConnection: close\r\n\r\nlanded");
            socket->write(reply);
            // The socket closes once the pending reply has been written, so the answer is not cut
            // off.
            socket->disconnectFromHost();
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    // Removes the key and the certificate from the disk when the server object goes.
    QTemporaryDir m_files;
    QSslServer m_server;
    QByteArray m_location;
};

} // namespace

class HttpClientTest : public QObject {
    Q_OBJECT

private slots:
    void getReadsBodyWhateverTheStatus_data();
    void getReadsBodyWhateverTheStatus();
    void transportFailuresAreAbsent_data();
    void transportFailuresAreAbsent();
    void silentServerTimesOut();
    void tricklingReplyIsBoundInAll_data();
    void tricklingReplyIsBoundInAll();
    void bodyPastTheLimitFails_data();
    void bodyPastTheLimitFails();
    void postFollowsNoRedirectToAnotherHost_data();
    void postFollowsNoRedirectToAnotherHost();
    void httpsRedirectsKeepToHttps_data();
    void httpsRedirectsKeepToHttps();
    void postFormSendsBodyInOrder();
    void noContentEncodingIsAsked();
    void encodeQueryValue_data();
    void encodeQueryValue();
    void parallelCalls();
};

void HttpClientTest::getReadsBodyWhateverTheStatus_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");
    QTest::newRow("ok") << 200 << QByteArray("<response/>") << "<response/>";
    // The three bytes EF BB BF are the UTF-8 byte order mark; left in, they would be one extra
    // character before the first tag.
    QTest::newRow("bom dropped") << 200 << QByteArray("\xEF\xBB\xBF<r>я</r>") << "<r>я</r>";
    QTest::newRow("server error still read") << 500 << QByteArray("<error/>") << "<error/>";
    QTest::newRow("empty body is empty, not absent") << 404 << QByteArray() << "";
}

void HttpClientTest::getReadsBodyWhateverTheStatus() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    test::TestHttpServer server;
    server.setReply({status, body});
    const OptionalText reply = HttpClient::Get(server.baseUrl() + "/x?a=1");
    // Checked before the value is read: the 404 row must give an optional that holds an empty
    // string, and an absent one would fail here.
    QVERIFY(reply.has_value());
    QCOMPARE(*reply, expected);
    QCOMPARE(server.lastRequest().method, QByteArray("GET"));
    QCOMPARE(server.lastRequest().rawQuery, QByteArray("a=1"));
}

void HttpClientTest::transportFailuresAreAbsent_data() {
    QTest::addColumn<QString>("url");
    // A port that was just free: nothing listens there.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    // The port is read before close(), after which serverPort() would give 0.
    const QString refused = QStringLiteral("http://127.0.0.1:%1/").arg(probe.serverPort());
    probe.close();
    QTest::newRow("connection refused") << refused;
    // The .invalid domain is reserved and never resolves.
    QTest::newRow("name does not resolve") << "http://no-such-host.invalid/";
    // This file exists on Unix systems, and curl as a library can read file addresses, so an
    // absent reply shows that the scheme was refused and not that the file was missing.
    QTest::newRow("not http") << "file:///etc/passwd";
}

void HttpClientTest::transportFailuresAreAbsent() {
    QFETCH(QString, url);
    QVERIFY(!HttpClient::Get(url).has_value());
}

void HttpClientTest::silentServerTimesOut() {
    // Accepts connections and never answers.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    const auto saved = HttpClient::CurrentLimits();
    // Two limits are given; the remaining members take the defaults of Limits.
    HttpClient::SetLimits({std::chrono::seconds(2), std::chrono::seconds(2)});
    QElapsedTimer timer;
    timer.start();
    // The address is built on the main thread, which owns the server, and moves into the worker as
    // text.
    auto result =
        QtConcurrent::run([url = QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort())] {
            return HttpClient::Get(url);
        });
    while (!result.isFinished())
        QTest::qWait(50);
    // Restored before the checks, because a failed QVERIFY returns at once and would leave the
    // short limits to the tests that follow.
    HttpClient::SetLimits(saved);
    QVERIFY(!result.result().has_value());
    QVERIFY2(timer.elapsed() < 15000, "the stall limit did not end the request");
}

// A reply that trickles (faster than the stall limit, 5 s in all) ends after the total
// limit of the thread it is read on: the UI thread's, which the window waits for, or a
// worker's, which the pool waits for.
void HttpClientTest::tricklingReplyIsBoundInAll_data() {
    QTest::addColumn<bool>("onWorker");
    QTest::addColumn<int>("uiThreadTotal");
    QTest::addColumn<int>("workerTotal");
    QTest::addColumn<bool>("readWhole");
    // The two limits are set far apart so that using the wrong one shows. Here 1 s must cut the 5
    // s reply; the worker's 30 s would let it through. The third row turns this round: the
    // worker's 20 s must let the reply finish, though the UI thread's 1 s would not.
    QTest::newRow("ui thread") << false << 1 << 30 << false;
    QTest::newRow("worker") << true << 30 << 1 << false;
    QTest::newRow("worker within its limit") << true << 1 << 20 << true;
}

void HttpClientTest::tricklingReplyIsBoundInAll() {
    QFETCH(bool, onWorker);
    QFETCH(int, uiThreadTotal);
    QFETCH(int, workerTotal);
    QFETCH(bool, readWhole);
    TrickleServer trickle;
    const auto saved = HttpClient::CurrentLimits();
    HttpClient::Limits limits = saved;
    limits.uiThreadTotal = std::chrono::seconds(uiThreadTotal);
    limits.workerTotal = std::chrono::seconds(workerTotal);
    HttpClient::SetLimits(limits);
    QElapsedTimer timer;
    timer.start();
    OptionalText reply;
    if (onWorker) {
        auto request = QtConcurrent::run([url = trickle.url()] { return HttpClient::Get(url); });
        QVERIFY(QTest::qWaitFor([&] { return request.isFinished(); }, 20000));
        reply = request.result();
    } else {
        // Blocks the main thread until the reply or the limit, which works because the server
        // sends from its own thread.
        reply = HttpClient::Get(trickle.url());
    }
    const qint64 ms = timer.elapsed();
    HttpClient::SetLimits(saved);
    if (readWhole) {
        QCOMPARE(reply, OptionalText(QString(20, 'x')));
    } else {
        QVERIFY(!reply.has_value());
        // The full reply takes 20 times 250 ms, that is 5 s, so an end before 4 s can't be the
        // reply's own.
        QVERIFY2(ms < 4000, "the total limit did not end the request");
    }
}

// A body longer than the limit fails, whether it announces its length or not, and one
// announced too long fails before it is read.
void HttpClientTest::bodyPastTheLimitFails_data() {
    using Pieces = test::ScriptedReply::Pieces;
    // Has to equal the maxBodyBytes that bodyPastTheLimitFails sets, as the rows lie exactly at
    // and just past it.
    constexpr int limit = 64 * 1024;
    const QByteArray kibibyte(1024, 'k');
    QTest::addColumn<test::ScriptedReply>("reply");
    QTest::addColumn<int>("expectedLength"); // -1: absent
    QTest::newRow("announced, at the limit")
        << test::ScriptedReply{200, QByteArray(limit, 'a')} << limit;
    QTest::newRow("announced, one byte past")
        << test::ScriptedReply{200, QByteArray(limit + 1, 'a')} << -1;
    test::ScriptedReply chunked;
    // 64 pieces of 1024 bytes make 65536, just the limit; the 65 pieces of the next row make
    // 66560. Without an announced length the client has to count as it reads.
    chunked.pieces = Pieces{kibibyte, 64};
    QTest::newRow("unannounced, at the limit") << chunked << limit;
    chunked.pieces = Pieces{kibibyte, 65};
    QTest::newRow("unannounced, past it") << chunked << -1;
    // 4 GiB, were it read to the end.
    chunked.pieces = Pieces{QByteArray(64 * 1024, 'k'), 65536};
    QTest::newRow("unannounced, without end") << chunked << -1;
    // 100 pieces, 10 s: a request reading it would end on the total limit only.
    test::ScriptedReply slow;
    // The last value announces 1 GiB, but only 100 bytes are ever sent. Counting the received
    // bytes would thus never reach 65536, and only the announced length can end the request early.
    slow.pieces = Pieces{"k", 100, std::chrono::milliseconds(100), 1024 * 1024 * 1024};
    QTest::newRow("announced past the limit, sent slowly") << slow << -1;
}

void HttpClientTest::bodyPastTheLimitFails() {
    QFETCH(test::ScriptedReply, reply);
    QFETCH(int, expectedLength);
    test::TestHttpServer server;
    server.setReply(reply);
    const auto saved = HttpClient::CurrentLimits();
    HttpClient::Limits limits = saved;
    limits.maxBodyBytes = 64 * 1024;
    HttpClient::SetLimits(limits);
    QElapsedTimer timer;
    timer.start();
    const OptionalText body = HttpClient::Get(server.baseUrl() + "/big");
    const qint64 ms = timer.elapsed();
    HttpClient::SetLimits(saved);
    if (expectedLength < 0) {
        QVERIFY(!body.has_value());
        // Half of the 10 s the slow reply needs, so a client that waits for its pieces fails here.
        QVERIFY2(ms < 5000, "the request read on past the limit");
    } else {
        QVERIFY(body.has_value());
        // The bodies are plain ASCII, so the length in characters equals the length in bytes.
        QCOMPARE(body->size(), expectedLength);
    }
}

// A POST is redirected only within its host: elsewhere its body (for Last.fm, signed
// with the session key) would go along. A GET goes where it is sent.
void HttpClientTest::postFollowsNoRedirectToAnotherHost_data() {
    QTest::addColumn<bool>("post");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("location");        // %1: the port of the other server
    QTest::addColumn<QByteArray>("landedMethod"); // empty: the other server heard nothing
    QTest::addColumn<bool>("landedWithBody");
    QTest::newRow("get, another host")
        << false << 302 << "http://localhost:%1/landed" << QByteArray("GET") << false;
    // The two servers listen on different ports, so "same host" here means the same name whatever
    // the port. A 307 keeps the method and the body, while the 302 of the next row turns the POST
    // into a GET without one.
    QTest::newRow("post 307, same host")
        << true << 307 << "http://127.0.0.1:%1/landed" << QByteArray("POST") << true;
    QTest::newRow("post 302, same host, goes on as a get")
        << true << 302 << "http://127.0.0.1:%1/landed" << QByteArray("GET") << false;
    QTest::newRow("post 307, another host")
        << true << 307 << "http://localhost:%1/landed" << QByteArray() << false;
    // This location has no scheme, so it must be resolved against the request's address before its
    // host can be compared.
    QTest::newRow("post 308, another host, scheme-relative")
        << true << 308 << "//localhost:%1/landed" << QByteArray() << false;
    QTest::newRow("post 302, another host")
        << true << 302 << "http://localhost:%1/landed" << QByteArray() << false;
}

void HttpClientTest::postFollowsNoRedirectToAnotherHost() {
    QFETCH(bool, post);
    QFETCH(int, status);
    QFETCH(QString, location);
    QFETCH(QByteArray, landedMethod);
    QFETCH(bool, landedWithBody);
    test::TestHttpServer other;
    other.setReply({200, "landed"});
    test::TestHttpServer first;
    // The redirect has a body of its own, so a refused redirect that handed this text back as the
    // reply would fail the check for an absent value.
    test::ScriptedReply redirect{status, "moved, look elsewhere"};
    redirect.headers = {{"Location", location.arg(other.port()).toUtf8()}};
    first.setReply(redirect);
    const QString address = first.baseUrl() + "/2.0/";
    const OptionalText reply =
        post ? HttpClient::PostForm(address, {{"sk", "session-key"}}) : HttpClient::Get(address);
    // The first server must hear the request once, whether the redirect is followed or not.
    QCOMPARE(first.requests().size(), size_t(1));
    if (landedMethod.isEmpty()) {
        QVERIFY(!reply.has_value());
        // An absent reply is not enough: the other server could have received the body and the
        // client failed later.
        QVERIFY(other.requests().empty());
        return;
    }
    QCOMPARE(reply, OptionalText("landed"));
    QCOMPARE(other.requests().size(), size_t(1));
    QCOMPARE(other.lastRequest().method, landedMethod);
    QCOMPARE(other.lastRequest().body,
             landedWithBody ? QByteArray("sk=session-key") : QByteArray());
}

// Every request's handle keeps a request begun on https to https: a redirect to plain
// http would hand its address, with the access token, to anyone on the way. The test
// trusts the server's certificate on the handle, as the system's store would. A POST's
// redirects are followed by hand on the same handle, which keeps to https as well.
void HttpClientTest::httpsRedirectsKeepToHttps_data() {
    QTest::addColumn<bool>("startOnHttps");
    QTest::addColumn<bool>("toHttps");
    QTest::addColumn<bool>("byHand");
    QTest::addColumn<bool>("followed");
    QTest::newRow("https to http") << true << false << false << false;
    QTest::newRow("https to https") << true << true << false << true;
    // The one row that starts on the plain server. A handle begun on http may move up to https, so
    // the rule depends on the scheme of the starting address.
    QTest::newRow("http to https") << false << true << false << true;
    QTest::newRow("https to http, by hand") << true << false << true << false;
    QTest::newRow("https to https, by hand") << true << true << true << true;
}

void HttpClientTest::httpsRedirectsKeepToHttps() {
    QFETCH(bool, startOnHttps);
    QFETCH(bool, toHttps);
    QFETCH(bool, byHand);
    QFETCH(bool, followed);
    TlsRedirectServer tls;
    QVERIFY2(tls.start(), "no TLS server: openssl or Qt's TLS backend is missing");
    test::TestHttpServer plain;
    test::ScriptedReply redirect{302, {}};
    redirect.headers = {{"Location", (tls.baseUrl() + "/landed").toUtf8()}};
    plain.setHandler([redirect](const test::RecordedRequest& request) {
        return request.path == "/start" ? redirect : test::ScriptedReply{200, "landed"};
    });
    // Just the TLS server's target varies by row; the plain server's "/start" always leads to
    // https.
    tls.setLocation(((toHttps ? tls.baseUrl() : plain.baseUrl()) + "/landed").toUtf8());
    const QByteArray start = ((startOnHttps ? tls.baseUrl() : plain.baseUrl()) + "/start").toUtf8();
    // The TLS server answers from this thread's event loop, so a transfer run here would block its
    // own handshake. The worker gets copies of all it needs.
    auto transfer =
        QtConcurrent::run([start, byHand, ca = QFile::encodeName(tls.certificateFile())] {
            const curl::EasyHandle easy = curl::NewEasyHandle(start);
            QByteArray body;
            curl_easy_setopt(easy.get(), CURLOPT_CAINFO, ca.constData());
            curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &body);
            curl_easy_setopt(
                easy.get(), CURLOPT_WRITEFUNCTION,
                +[](char* data, size_t size, size_t count, void* target) {
                    // The unary plus turns the lambda into a plain function pointer, as
                    // curl_easy_setopt takes variadic arguments and cannot convert it. curl passes
                    // the data in size times count bytes, and returning a smaller number would
                    // abort the transfer.
                    static_cast<QByteArray*>(target)->append(data, qsizetype(size * count));
                    return size * count;
                });
            curl_easy_setopt(easy.get(), CURLOPT_FOLLOWLOCATION, byHand ? 0L : 1L);
            CURLcode code = curl_easy_perform(easy.get());
            if (byHand && code == CURLE_OK) {
                const char* next = nullptr;
                curl_easy_getinfo(easy.get(), CURLINFO_REDIRECT_URL, &next);
                // The pointer belongs to the handle, so the address is copied before the handle is
                // changed. It is null if the reply was no redirect.
                const QByteArray target(next ? next : "");
                // To curl this is a new request and not a redirect, so a rule for redirects alone
                // would let it through to http; the protocols allowed on the handle itself must
                // stop it. The first reply has an empty body, so the buffer holds just the second
                // one's text.
                curl_easy_setopt(easy.get(), CURLOPT_URL, target.constData());
                code = curl_easy_perform(easy.get());
            }
            return code == CURLE_OK ? OptionalText(QString::fromUtf8(body)) : OptionalText();
        });
    QVERIFY(QTest::qWaitFor([&] { return transfer.isFinished(); }, 20000));
    QCOMPARE(transfer.result(), followed ? OptionalText("landed") : OptionalText());
    // In the rows that are not followed the plain server is the target only, so even one request
    // there means the address has gone out unencrypted.
    if (!followed)
        QVERIFY(plain.requests().empty());
}

void HttpClientTest::postFormSendsBodyInOrder() {
    test::TestHttpServer server;
    server.setReply({200, "ok"});
    const auto reply =
        HttpClient::PostForm(server.baseUrl() + "/2.0/", {{"b", "x y"}, {"a", "&=+/"}, {"c", "Я"}});
    QCOMPARE(reply, std::optional<QString>("ok"));
    const auto request = server.lastRequest();
    QCOMPARE(request.method, QByteArray("POST"));
    // The fields keep the order given, b, a, c, and are not sorted. In a form a space becomes "+",
    // so a real plus sign has to become %2B, and Я goes out as its two UTF-8 bytes D0 AF.
    QCOMPARE(request.body, QByteArray("b=x+y&a=%26%3D%2B%2F&c=%D0%AF"));
    QCOMPARE(request.contentType, QByteArray("application/x-www-form-urlencoded"));
}

void HttpClientTest::noContentEncodingIsAsked() {
    test::TestHttpServer server;
    server.setReply({200, "ok"});
    QVERIFY(HttpClient::Get(server.baseUrl() + "/x").has_value());
    QVERIFY(HttpClient::PostForm(server.baseUrl() + "/2.0/", {{"a", "b"}}).has_value());
    // Covers the GET and the POST alike; the message names the method that failed.
    for (const auto& request : server.requests())
        QVERIFY2(!request.headerNames.contains("accept-encoding"), request.method.constData());
}

void HttpClientTest::encodeQueryValue_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("encoded");
    QTest::newRow("unreserved kept") << "aZ09-._~"
                                     << "aZ09-._~";
    // In a query value a space becomes %20, unlike the "+" of the form body in
    // postFormSendsBodyInOrder.
    QTest::newRow("reserved") << "a&b#c+d=e f"
                              << "a%26b%23c%2Bd%3De%20f";
    QTest::newRow("cyrillic") << "Ёж"
                              << "%D0%81%D0%B6";
    QTest::newRow("empty") << ""
                           << "";
}

void HttpClientTest::encodeQueryValue() {
    QFETCH(QString, value);
    QFETCH(QString, encoded);
    QCOMPARE(HttpClient::EncodeQueryValue(value), encoded);
}

void HttpClientTest::parallelCalls() {
    test::TestHttpServer server;
    // Echoes the query, so a reply that reached the wrong caller would carry another number and be
    // noticed.
    server.setHandler([](const test::RecordedRequest& r) {
        return test::ScriptedReply{200, r.rawQuery};
    });
    QList<int> numbers;
    for (int i = 0; i < 32; ++i)
        numbers << i;
    const QString base = server.baseUrl();
    // Runs the 32 requests on the thread pool and blocks until all have ended. The workers return
    // bools, and the check is made afterwards on the main thread.
    const QList<bool> ok = QtConcurrent::blockingMapped(numbers, [base](int n) {
        return HttpClient::Get(base + "/p?n=" + QString::number(n)) ==
               std::optional<QString>("n=" + QString::number(n));
    });
    QVERIFY(!ok.contains(false));
}

QTEST_GUILESS_MAIN(HttpClientTest)
#include "tst_http_client.moc"
