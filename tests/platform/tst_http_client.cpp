/*
 * Runs HttpClient against small servers on the loopback address and checks what reaches the caller
 * as well as what reaches the server. TestHttpServer records requests and gives scripted replies;
 * TrickleServer and a bare QTcpServer stand for slow and mute peers. Throughout, a reply that was
 * read gives a value, even an empty one, while a failed or timed-out request gives none. The two
 * timeout tests change limits shared by later requests, so they save them first and put them back
 * before checking results.
 */
#include "TestHttpServer.h"
#include "platform/HttpClient.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QtConcurrent>
#include <QtTest>
#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace platform;

namespace {

// Answers every connection, one after the other, with the headers at once and then a
// body of 20 bytes, one byte every 250 ms; on a thread of its own, so that a request
// blocking the test's main thread still gets its bytes.
class TrickleServer {
public:
    // The port in the zeroed address is 0, so the kernel picks a free one and getsockname reads it
    // back. Listening starts before the thread does, so a client may connect as soon as the
    // constructor returns. If one of the calls fails, m_port stays 0.
    TrickleServer() {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(m_listener, 4) == 0 &&
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    // The order matters: the flag ends a running trickle, and the shutdown wakes a thread blocked
    // in accept on Linux. The descriptor is closed only after the join, so serve() cannot use a
    // number that has already been given to something else.
    ~TrickleServer() {
        m_stop = true;
        ::shutdown(m_listener, SHUT_RDWR);
        m_thread.join();
        ::close(m_listener);
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/trickle").arg(m_port); }

private:
    // Handles one connection at a time: a second client waits in the listen queue until the first
    // one's body has ended or its connection has broken.
    void serve() {
        while (!m_stop) {
            const int connection = ::accept(m_listener, nullptr, nullptr);
            if (connection < 0)
                return;
            char request[2048];
            // What was asked is ignored, but it has to be read: closing a socket with unread input
            // makes TCP send a reset, which could cost the client the end of the body.
            [[maybe_unused]] const auto read = ::recv(connection, request, sizeof request, 0);
            const QByteArray headers = "HTTP/1.1 200 OK\r\nContent-Length: 20\r\nConnection: close\r\n\r\n";
            // Without MSG_NOSIGNAL, writing to a client that has hung up would raise SIGPIPE and
            // end the whole test process. Here send just fails, and the loop stops.
            bool open = ::send(connection, headers.constData(), headers.size(), MSG_NOSIGNAL) > 0;
            // 20 bytes with a 250 ms pause before each take 5 seconds, and their number must match
            // the Content-Length sent above.
            for (int sent = 0; open && sent < 20 && !m_stop; ++sent) {
                std::this_thread::sleep_for(std::chrono::milliseconds(250));
                open = ::send(connection, "x", 1, MSG_NOSIGNAL) == 1;
            }
            ::close(connection);
        }
    }

    int m_listener = -1;
    quint16 m_port = 0;
    // Set by the destructor's thread and read by serve() on the other one, hence atomic.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data is not a test itself but
// supplies the rows for the one whose name it extends.
class HttpClientTest : public QObject {
    Q_OBJECT

private slots:
    void getReadsBodyWhateverTheStatus_data();
    void getReadsBodyWhateverTheStatus();
    void transportFailuresAreAbsent_data();
    void transportFailuresAreAbsent();
    void silentServerTimesOut();
    void tricklingReplyIsBoundOnTheUiThread();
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
    // The three bytes EF BB BF in front must vanish, and the rest must be decoded as UTF-8.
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
    // The presence check carries the empty-body row, since QCOMPARE takes a null and an empty
    // QString as equal. It also guards the dereference below, because a failed QVERIFY leaves the
    // test.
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
    // The port has to be read before close(), as a server that no longer listens reports 0.
    const QString refused = QStringLiteral("http://127.0.0.1:%1/").arg(probe.serverPort());
    probe.close();
    QTest::newRow("connection refused") << refused;
    // The .invalid top-level domain is reserved, so no DNS server should resolve it.
    QTest::newRow("name does not resolve") << "http://no-such-host.invalid/";
    // A file address must give nothing, even though the file exists on ordinary Unix systems.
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
    // The third limit is left to its default here; the server sends nothing at all, so two seconds
    // of silence are enough to end the request.
    HttpClient::SetLimits({std::chrono::seconds(2), std::chrono::seconds(2)});
    QElapsedTimer timer;
    timer.start();
    auto result =
        QtConcurrent::run([url = QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort())] {
            return HttpClient::Get(url);
        });
    // Get runs on a pool thread while this loop keeps the main thread's events going.
    while (!result.isFinished())
        QTest::qWait(50);
    // Restored before the checks, because a failing one returns at once and would leave the short
    // limits to the tests that follow.
    HttpClient::SetLimits(saved);
    QVERIFY(!result.result().has_value());
    QVERIFY2(timer.elapsed() < 15000, "the stall limit did not end the request");
}

// A reply that trickles (faster than the stall limit) ends after the total limit when
// the window waits for it; a worker's request is not bound by it and reads it all.
void HttpClientTest::tricklingReplyIsBoundOnTheUiThread() {
    TrickleServer trickle;
    const auto saved = HttpClient::CurrentLimits();
    // One byte every 250 ms stays far below the first two limits, while the full body needs 5
    // seconds and so outlasts the third, of one second.
    HttpClient::SetLimits({std::chrono::seconds(15), std::chrono::seconds(30), std::chrono::seconds(1)});
    QElapsedTimer timer;
    timer.start();
    const OptionalText onUiThread = HttpClient::Get(trickle.url());
    const qint64 uiMs = timer.elapsed();
    auto onWorker = QtConcurrent::run([url = trickle.url()] { return HttpClient::Get(url); });
    // The worker's 5 seconds fit well into these 20. The outcome is kept and checked before
    // result() is called, which would otherwise block on an unfinished request.
    const bool workerDone = QTest::qWaitFor([&] { return onWorker.isFinished(); }, 20000);
    HttpClient::SetLimits(saved);
    QVERIFY(!onUiThread.has_value());
    // 4000 ms is less than the 5000 ms the whole body takes, so a request that read everything
    // could not pass.
    QVERIFY2(uiMs < 4000, "the total limit did not end the request");
    QVERIFY(workerDone);
    QCOMPARE(onWorker.result(), OptionalText(QString(20, 'x')));
}

void HttpClientTest::postFormSendsBodyInOrder() {
    test::TestHttpServer server;
    server.setReply({200, "ok"});
    const auto reply =
        HttpClient::PostForm(server.baseUrl() + "/2.0/", {{"b", "x y"}, {"a", "&=+/"}, {"c", "Я"}});
    QCOMPARE(reply, std::optional<QString>("ok"));
    const auto request = server.lastRequest();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.body, QByteArray("b=x+y&a=%26%3D%2B%2F&c=%D0%AF"));
    QCOMPARE(request.contentType, QByteArray("application/x-www-form-urlencoded"));
}

void HttpClientTest::noContentEncodingIsAsked() {
    test::TestHttpServer server;
    server.setReply({200, "ok"});
    QVERIFY(HttpClient::Get(server.baseUrl() + "/x").has_value());
    QVERIFY(HttpClient::PostForm(server.baseUrl() + "/2.0/", {{"a", "b"}}).has_value());
    // Covers the GET and the POST alike; the failure message names the method of the offending
    // request.
    for (const auto& request : server.requests())
        QVERIFY2(!request.headerNames.contains("accept-encoding"), request.method.constData());
}

void HttpClientTest::encodeQueryValue_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("encoded");
    QTest::newRow("unreserved kept") << "aZ09-._~"
                                     << "aZ09-._~";
    // Here a space becomes %20, not the + that PostForm writes.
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
    // Echoes the query, so each caller can tell its own reply from one meant for a parallel
    // request.
    server.setHandler([](const test::RecordedRequest& r) {
        return test::ScriptedReply{200, r.rawQuery};
    });
    QList<int> numbers;
    for (int i = 0; i < 32; ++i)
        numbers << i;
    // Taken once up front, so that the pool threads work on a copied string and not on the server
    // object.
    const QString base = server.baseUrl();
    const QList<bool> ok = QtConcurrent::blockingMapped(numbers, [base](int n) {
        // An absent reply compares unequal to the expected text, so a failed request and a
        // mixed-up one both yield false.
        return HttpClient::Get(base + "/p?n=" + QString::number(n)) ==
               std::optional<QString>("n=" + QString::number(n));
    });
    QVERIFY(!ok.contains(false));
}

QTEST_GUILESS_MAIN(HttpClientTest)
#include "tst_http_client.moc"
