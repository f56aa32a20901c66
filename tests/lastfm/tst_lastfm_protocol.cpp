/*
 * Checks the Last.fm requests byte by byte and the reading of the replies, using a local HTTP
 * server in place of the service. Before each test the configuration is pointed at that server
 * with a known key and secret, so expected signatures can be computed here independently and
 * compared with what was sent. LastFM_Auth builds and sends the request, the server records it and
 * returns a scripted reply, and the session tests then read that reply into an LastFmAcc. Tests
 * that need another reply or service address change it after the common setup, which restores both
 * for the next test.
 */
#include "TestEnvironment.h"
#include "TestHttpServer.h"
#include "platform/Configuration.h"
#include "service/LastFM_Auth.h"
#include "service/LastFmAcc.h"

#include <QCryptographicHash>
#include <QSignalSpy>
#include <QtTest>

using platform::OptionalText;
using SDK::LastFM_Auth;

namespace {

// Key and secret differ, so a signature made with one in place of the other does not match.
const QString kKey = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString kSecret = QStringLiteral("fedcba9876543210fedcba9876543210");

// Reference hash computed straight with Qt. It takes bytes, not a QString, so each test decides
// the text encoding itself.
QString md5(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

} // namespace

class LastFmProtocolTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void md5OfUtf8Bytes();
    void configurationConstants();
    void authorizationPage();
    void callbackNavigation_data();
    void callbackNavigation();
    void sessionRequest();
    void sessionReply_data();
    void sessionReply();
    void timestamp_data();
    void timestamp();
    void scrobbleSignatureAndForm();
    void scrobbleWithoutSession();
    void scrobbleReply_data();
    void scrobbleReply();
    void scrobbleWithoutService();
    void artistSearch();

private:
    std::unique_ptr<test::TestHttpServer> m_server;
    std::unique_ptr<test::TestEnvironment> m_env;
};

void LastFmProtocolTest::initTestCase() {
    m_server = std::make_unique<test::TestHttpServer>();
}

void LastFmProtocolTest::init() {
    m_env = std::make_unique<test::TestEnvironment>();
    // Built from scratch for each test, so an address changed by one test does not reach the next.
    platform::Configuration config;
    config.lastFmAuthPage = m_server->baseUrl() + "/api/auth/?";
    config.lastFmService = m_server->baseUrl() + "/2.0/";
    config.lastFmRedirectUri = "http://127.0.0.1";
    config.lastFmApiKey = kKey;
    config.lastFmSecret = kSecret;
    platform::Configuration::SetCurrent(config);
    m_server->clearRequests();
    // The default reply is a success document, which lets tests that look just at the request
    // ignore the answer.
    m_server->setReply({200, "<lfm status=\"ok\"/>"});
}

void LastFmProtocolTest::cleanup() {
    m_env.reset();
}

void LastFmProtocolTest::md5OfUtf8Bytes() {
    // The well-known MD5 values of the empty string and of "abc" tie the function to the standard
    // and not merely to the helper above.
    QCOMPARE(LastFM_Auth::ComputeMD5(""), QString("d41d8cd98f00b204e9800998ecf8427e"));
    QCOMPARE(LastFM_Auth::ComputeMD5("abc"), QString("900150983cd24fb0d6963f7d28e17f72"));
    // Cyrillic letters are hashed as their UTF-8 bytes, not UTF-16 or Latin-1.
    const QString cyrillic = QString::fromUtf8("Кино");
    QCOMPARE(LastFM_Auth::ComputeMD5(cyrillic), md5("\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE"));
    // The signature has to be 32 lower-case hex digits; upper case would be a different text.
    QVERIFY(
        QRegularExpression("^[0-9a-f]{32}$").match(LastFM_Auth::ComputeMD5(cyrillic)).hasMatch());
}

void LastFmProtocolTest::configurationConstants() {
    QCOMPARE(LastFM_Auth::LASTFM_AUTH(), m_server->baseUrl() + "/api/auth/?");
    QCOMPARE(LastFM_Auth::REDIRECT_URI(), QString("http://127.0.0.1"));
    QCOMPARE(LastFM_Auth::API_KEY(), QString(kKey));
    QCOMPARE(LastFM_Auth::SECRET(), QString(kSecret));
}

void LastFmProtocolTest::authorizationPage() {
    // Key and callback are inserted as they are; the query begins with "?&".
    QCOMPARE(LastFM_Auth::AuthorizationPageAddress(),
             m_server->baseUrl() + "/api/auth/?&api_key=" + kKey + "&cb=http://127.0.0.1");
}

void LastFmProtocolTest::callbackNavigation_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("isCallback");
    QTest::addColumn<QString>("token");

    // The token is whatever follows the first "=", so "token=a=b" yields "a=b", and an address
    // without "=" yields itself in full.
    QTest::newRow("token") << "http://127.0.0.1/?token=T0k3n" << true << "T0k3n";
    QTest::newRow("text after the first '='") << "http://127.0.0.1/?token=a=b" << true << "a=b";
    QTest::newRow("empty token") << "http://127.0.0.1/?token=" << true << "";
    QTest::newRow("no '=': the whole address")
        << "http://127.0.0.1/" << true << "http://127.0.0.1/";
    QTest::newRow("sign-in page") << "https://www.last.fm/login?next=x" << false << "";
    QTest::newRow("a look-alike host") << "http://127.0.0.10/?token=T" << false << "";
}

void LastFmProtocolTest::callbackNavigation() {
    QFETCH(QString, address);
    QFETCH(bool, isCallback);
    QFETCH(QString, token);
    const auto navigation = LastFM_Auth::OnNavigationStarting(address);
    QCOMPARE(navigation.isCallback, isCallback);
    QCOMPARE(navigation.token, token);
    // A callback address carries the token: the view must never send it on to whatever
    // listens on the loopback address. Every other page loads normally.
    QCOMPARE(navigation.cancel, isCallback);
}

void LastFmProtocolTest::sessionRequest() {
    m_server->setReply({200, "<lfm status=\"ok\"><session><name>Юзер</name>"
                             "<key>s3ss10n</key><subscriber>0</subscriber></session></lfm>"});
    SDK::LastFmAcc account;
    QSignalSpy changes(&account, &SDK::LastFmAcc::PropertyChanged);
    // The space, the slash and the Cyrillic letter each need percent-encoding in the query, which
    // separates the encoded token from the raw one used in the signature.
    const QString token = QString::fromUtf8("tok en/Ж");
    const OptionalText reply = LastFM_Auth::RequestSession(token, account);
    // The two calls go in this order: the request stores the signature in the account, and reading
    // the reply then fills in name and key.
    LastFM_Auth::ReadSessionReply(reply, account);

    const QString signature =
        md5(("api_key" + kKey + "methodauth.getSessiontoken" + token + kSecret).toUtf8());
    QCOMPARE(LastFM_Auth::SessionSignature(token), signature);
    QCOMPARE(account.sig(), signature);
    const auto request = m_server->lastRequest();
    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.path, QByteArray("/2.0/"));
    // The query has its own parameter order, unlike the signed text, and carries the signature
    // last. A space is sent as %20 here.
    QCOMPARE(request.rawQuery, "method=auth.getSession&token=tok%20en%2F%D0%96&api_key=" +
                                   kKey.toLatin1() + "&api_sig=" + signature.toLatin1());
    QCOMPARE(account.name(), QString::fromUtf8("Юзер"));
    QCOMPARE(account.key(), QString("s3ss10n"));
    // One notification for each of the three properties, with the signature first because it is
    // set before the reply is read.
    QCOMPARE(changes.size(), 3);
    QCOMPARE(changes[0][0].toString(), QString("sig"));
    QCOMPARE(changes[1][0].toString(), QString("name"));
    QCOMPARE(changes[2][0].toString(), QString("key"));
}

void LastFmProtocolTest::sessionReply_data() {
    QTest::addColumn<OptionalText>("reply");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("key");

    // The account starts out as "old" and "oldkey". A row that expects these values shows that a
    // missing element leaves the property alone and does not clear it.
    QTest::newRow("no reply") << OptionalText() << "old"
                              << "oldkey";
    QTest::newRow("not XML") << OptionalText("Bad gateway") << "old"
                             << "oldkey";
    QTest::newRow("failure document")
        << OptionalText("<lfm status=\"failed\"><error code=\"4\">Invalid token</error></lfm>")
        << "old"
        << "oldkey";
    // Name and key are taken independently, so a reply with just a name still changes the name.
    QTest::newRow("name without key")
        << OptionalText("<lfm status=\"ok\"><session><name>bob</name></session></lfm>") << "bob"
        << "oldkey";
    // The first element of each kind wins wherever it is nested, and the text of its children
    // counts: "x" and the inner "y" give "xy", while the later "z" and "k2" are ignored.
    QTest::newRow("first at any depth")
        << OptionalText(
               "<a><b><name>x<i>y</i></name></b><name>z</name><key>k1</key><key>k2</key></a>")
        << "xy"
        << "k1";
}

void LastFmProtocolTest::sessionReply() {
    QFETCH(OptionalText, reply);
    QFETCH(QString, name);
    QFETCH(QString, key);
    SDK::LastFmAcc account;
    // Set beforehand so that an untouched property can be told from one overwritten with an empty
    // string.
    account.setName("old");
    account.setKey("oldkey");
    LastFM_Auth::ReadSessionReply(reply, account);
    QCOMPARE(account.name(), name);
    QCOMPARE(account.key(), key);
}

void LastFmProtocolTest::timestamp_data() {
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("expected");

    const QDateTime epoch(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC);
    QTest::newRow("epoch") << epoch << "0";
    // Milliseconds are dropped without rounding: 1,766,800,000,999 ms gives 1766800000 although
    // the fraction is .999.
    QTest::newRow("fraction cut") << epoch.addMSecs(1'766'800'000'999) << "1766800000";
    // Minus 1.5 s becomes -1; rounding down would give -2.
    QTest::newRow("before 1970 toward zero") << epoch.addMSecs(-1'500) << "-1";
    // The same instant in another zone gives the same number.
    QTest::newRow("local zone") << QDateTime(QDate(2026, 12, 27), QTime(18, 0), Qt::OffsetFromUTC,
                                             3 * 3600)
                                << "1798383600";
}

void LastFmProtocolTest::timestamp() {
    QFETCH(QDateTime, now);
    QFETCH(QString, expected);
    QCOMPARE(LastFM_Auth::Timestamp(now), expected);
}

void LastFmProtocolTest::scrobbleSignatureAndForm() {
    const QString artist = QString::fromUtf8("Кино & Друзья");
    // The trailing plus sign must arrive as %2B, because a bare "+" in a form body is read as a
    // space.
    const QString title = QString::fromUtf8("Группа крови+");
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1798383600, Qt::UTC);
    QVERIFY(LastFM_Auth::Scrobble(title, artist, "S3SS", now));

    // All sent fields except api_sig are signed, in alphabetical order and with raw UTF-8 values;
    // the secret closes the text but is never sent.
    const QByteArray signatureText = "api_key" + kKey.toLatin1() + "artist" + artist.toUtf8() +
                                     "methodtrack.scrobble" + "skS3SS" + "timestamp1798383600" +
                                     "track" + title.toUtf8() + kSecret.toLatin1();
    const QString signature = md5(signatureText);
    QCOMPARE(LastFM_Auth::ScrobbleSignature(artist, "S3SS", "1798383600", title), signature);

    const auto request = m_server->lastRequest();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.path, QByteArray("/2.0/"));
    // The fields travel in the body alone, with nothing repeated in the address.
    QVERIFY(request.rawQuery.isEmpty());
    QCOMPARE(request.contentType, QByteArray("application/x-www-form-urlencoded"));
    // Form encoding writes a space as "+", where the session and search queries use %20. Encoding
    // happens after signing, so the signature does not depend on it.
    QCOMPARE(request.body,
             "api_key=" + kKey.toLatin1() + "&api_sig=" + signature.toLatin1() +
                 "&artist=%D0%9A%D0%B8%D0%BD%D0%BE+%26+%D0%94%D1%80%D1%83%D0%B7%D1%8C%D1%8F"
                 "&method=track.scrobble&sk=S3SS&timestamp=1798383600"
                 "&track=%D0%93%D1%80%D1%83%D0%BF%D0%BF%D0%B0+%D0%BA%D1%80%D0%BE%D0%B2%D0%B8%2B");
}

void LastFmProtocolTest::scrobbleWithoutSession() {
    const QDateTime now = QDateTime::fromSecsSinceEpoch(100, Qt::UTC);
    // A null session key still takes part: "sk" is followed directly by "timestamp" in the signed
    // text, and the body holds an empty "sk=" field.
    LastFM_Auth::Scrobble("t", "a", QString(), now);
    const QString signature = md5(
        ("api_key" + kKey + "artistamethodtrack.scrobblesktimestamp100trackt" + kSecret).toUtf8());
    QCOMPARE(m_server->lastRequest().body,
             "api_key=" + kKey.toLatin1() + "&api_sig=" + signature.toLatin1() +
                 "&artist=a&method=track.scrobble&sk=&timestamp=100&track=t");
}

void LastFmProtocolTest::scrobbleReply_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("accepted");

    // A scrobble counts as accepted when the root element is lfm and its status is exactly "ok".
    QTest::newRow("accepted")
        << 200
        << QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<lfm status=\"ok\">"
                      "<scrobbles ignored=\"0\" accepted=\"1\"/></lfm>")
        << true;
    // The word "token" in the message contains "ok", so searching the body for those letters would
    // accept this failure.
    QTest::newRow("failure text holding 'ok'")
        << 200
        << QByteArray("<lfm status=\"failed\"><error code=\"9\">Invalid session key - Please "
                      "re-authenticate with a new token</error></lfm>")
        << false;
    QTest::newRow("failure with HTTP status")
        << 403 << QByteArray("<lfm status=\"failed\"/>") << false;
    QTest::newRow("plain ok") << 200 << QByteArray("ok") << false;
    QTest::newRow("other root") << 200 << QByteArray("<html status=\"ok\"/>") << false;
    QTest::newRow("status in other case") << 200 << QByteArray("<lfm status=\"OK\"/>") << false;
    QTest::newRow("empty") << 200 << QByteArray() << false;
}

void LastFmProtocolTest::scrobbleReply() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, accepted);
    m_server->setReply({status, body});
    // The session key and the time do not matter here, as the scripted reply alone decides the
    // result.
    QCOMPARE(LastFM_Auth::Scrobble("t", "a", "k", QDateTime::currentDateTimeUtc()), accepted);
}

void LastFmProtocolTest::scrobbleWithoutService() {
    platform::Configuration config = platform::Configuration::Current();
    // Nothing is expected to listen on port 1, so no reply arrives at all; that has to count as
    // not accepted, without an exception or a crash.
    config.lastFmService = "http://127.0.0.1:1/2.0/";
    platform::Configuration::SetCurrent(config);
    QVERIFY(!LastFM_Auth::Scrobble("t", "a", "k", QDateTime::currentDateTimeUtc()));
}

void LastFmProtocolTest::artistSearch() {
    m_server->setReply({200, "<lfm status=\"ok\"/>"});
    // The reply body is returned as received, without parsing.
    QCOMPARE(LastFM_Auth::ArtistSearch(QString::fromUtf8("AC/DC & Ж")),
             OptionalText("<lfm status=\"ok\"/>"));
    // The slash and the ampersand in the artist are encoded so that neither can split the query.
    // The search asks for one match and carries the key but no signature.
    QCOMPARE(m_server->lastRequest().rawQuery,
             "method=artist.search&artist=AC%2FDC%20%26%20%D0%96&limit=1&api_key=" +
                 kKey.toLatin1());
}

// The network calls need the application object that this macro creates; no GUI is required.
QTEST_GUILESS_MAIN(LastFmProtocolTest)
#include "tst_lastfm_protocol.moc"
