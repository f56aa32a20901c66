#include "TestHttpServer.h"
#include "platform/HttpClient.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QtConcurrent>
#include <QtTest>

using namespace platform;

class HttpClientTest : public QObject {
    Q_OBJECT

private slots:
    void getReadsBodyWhateverTheStatus_data();
    void getReadsBodyWhateverTheStatus();
    void transportFailuresAreAbsent_data();
    void transportFailuresAreAbsent();
    void silentServerTimesOut();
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
    const QString refused = QStringLiteral("http://127.0.0.1:%1/").arg(probe.serverPort());
    probe.close();
    QTest::newRow("connection refused") << refused;
    QTest::newRow("name does not resolve") << "http://no-such-host.invalid/";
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
    HttpClient::SetLimits({std::chrono::seconds(2), std::chrono::seconds(2)});
    QElapsedTimer timer;
    timer.start();
    auto result =
        QtConcurrent::run([url = QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort())] {
            return HttpClient::Get(url);
        });
    while (!result.isFinished())
        QTest::qWait(50);
    HttpClient::SetLimits(saved);
    QVERIFY(!result.result().has_value());
    QVERIFY2(timer.elapsed() < 15000, "the stall limit did not end the request");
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
    for (const auto& request : server.requests())
        QVERIFY2(!request.headerNames.contains("accept-encoding"), request.method.constData());
}

void HttpClientTest::encodeQueryValue_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("encoded");
    QTest::newRow("unreserved kept") << "aZ09-._~"
                                     << "aZ09-._~";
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
    server.setHandler([](const test::RecordedRequest& r) {
        return test::ScriptedReply{200, r.rawQuery};
    });
    QList<int> numbers;
    for (int i = 0; i < 32; ++i)
        numbers << i;
    const QString base = server.baseUrl();
    const QList<bool> ok = QtConcurrent::blockingMapped(numbers, [base](int n) {
        return HttpClient::Get(base + "/p?n=" + QString::number(n)) ==
               std::optional<QString>("n=" + QString::number(n));
    });
    QVERIFY(!ok.contains(false));
}

QTEST_GUILESS_MAIN(HttpClientTest)
#include "tst_http_client.moc"
