/*
 * Walks the Last.fm sign-in, scrobbling and artist image lookup over real HTTP against a local
 * sandbox, then compares the results with what the sandbox recorded. One sandbox lives for the
 * whole class, and init() resets it and makes its configuration current again before a test runs.
 * callbackAddress() plays the user's part in the browser; the token in the address it returns is
 * traded for a session key, which the scrobble then carries.
 */
#include "TestEnvironment.h"
#include "platform/Configuration.h"
#include "platform/HttpClient.h"
#include "sandbox/Sandbox.h"
#include "service/LastFM_Auth.h"
#include "service/LastFmAcc.h"

#include <QUrl>
#include <QtTest>
#include <httplib.h>

using SDK::LastFM_Auth;

// The Last.fm exchanges against the stand-in service, which checks every signature.
class LastFmSandboxTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void signInThenScrobble();
    void rejectedScrobbleIsNoSuccess();
    void artistImage();

private:
    // Follows the authorisation page's grant link up to the redirect to the callback
    // address and returns that address, as a web view would see it.
    QString callbackAddress();

    std::unique_ptr<sandbox::Sandbox> m_sandbox;
    std::unique_ptr<test::TestEnvironment> m_env;
};

void LastFmSandboxTest::initTestCase() {
    m_sandbox = std::make_unique<sandbox::Sandbox>();
}

// The size checks on scrobbles() need a reset sandbox, and the configuration has to be set here
// again because rejectedScrobbleIsNoSuccess() leaves one with another secret behind.
void LastFmSandboxTest::init() {
    m_sandbox->reset();
    m_env = std::make_unique<test::TestEnvironment>();
    platform::Configuration::SetCurrent(m_sandbox->configuration());
}

void LastFmSandboxTest::cleanup() {
    m_env.reset();
}

QString LastFmSandboxTest::callbackAddress() {
    const QUrl page(LastFM_Auth::AuthorizationPageAddress());
    httplib::Client client("127.0.0.1", m_sandbox->port());
    const auto shown =
        client.Get((page.path() + '?' + page.query(QUrl::FullyEncoded)).toStdString());
    if (!shown || shown->status != 200)
        return {};
    const std::string& html = shown->body;
    // The 6 skips href=" itself, so for href="/a?x=1&amp;y=2" the cut runs from the slash to the
    // closing quote.
    const auto start = html.find("href=\"") + 6;
    QString grant = QString::fromStdString(html.substr(start, html.find('"', start) - start));
    // The attribute value is HTML-escaped; sent as it stands, the second parameter's name would
    // begin with amp;.
    grant.replace("&amp;", "&");
    // httplib follows no redirects by default, so the 3xx reply itself arrives here and its
    // Location can be read.
    const auto redirect = client.Get(grant.toStdString());
    if (!redirect || redirect->status / 100 != 3)
        return {};
    return QString::fromStdString(redirect->get_header_value("Location"));
}

void LastFmSandboxTest::signInThenScrobble() {
    const QString callback = callbackAddress();
    const auto navigation = LastFM_Auth::OnNavigationStarting(callback);
    QVERIFY(navigation.isCallback);
    QVERIFY(navigation.cancel);
    QVERIFY(!navigation.token.isEmpty());

    SDK::LastFmAcc account;
    LastFM_Auth::ReadSessionReply(LastFM_Auth::RequestSession(navigation.token, account), account);
    QCOMPARE(account.name(), m_sandbox->lastFmUserName());
    QVERIFY(!account.key().isEmpty());
    QCOMPARE(account.sig(), LastFM_Auth::SessionSignature(navigation.token));

    // A token is good for one session only: the same one again leaves the account.
    const QString key = account.key();
    LastFM_Auth::ReadSessionReply(LastFM_Auth::RequestSession(navigation.token, account), account);
    QCOMPARE(account.key(), key);

    const QString artist = QString::fromUtf8("Кино");
    // Space, & and + have meanings of their own in form encoding and Cyrillic has to be encoded,
    // so a slip in escaping or signing changes the recorded title or gets the request refused.
    const QString title = QString::fromUtf8("Звезда по имени Солнце & ещё+");
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1798383600, Qt::UTC);
    QVERIFY(LastFM_Auth::Scrobble(title, artist, account.key(), now));
    const auto scrobbles = m_sandbox->scrobbles();
    QCOMPARE(scrobbles.size(), size_t(1));
    QCOMPARE(scrobbles[0].artist, artist);
    QCOMPARE(scrobbles[0].track, title);
    QCOMPARE(scrobbles[0].timestamp, QString("1798383600"));
    QCOMPARE(scrobbles[0].sessionKey, key);
    QVERIFY(scrobbles[0].accepted);
}

void LastFmSandboxTest::rejectedScrobbleIsNoSuccess() {
    // No session: still sent, with an empty sk, and refused.
    QVERIFY(!LastFM_Auth::Scrobble("t", "a", QString(), QDateTime::currentDateTimeUtc()));
    // A wrong shared secret spoils the signature.
    platform::Configuration config = m_sandbox->configuration();
    config.lastFmSecret = QString(32, '0');
    platform::Configuration::SetCurrent(config);
    // The session key is valid this time, so the signature alone causes the refusal.
    QVERIFY(!LastFM_Auth::Scrobble("t", "a", m_sandbox->lastFmSessionKey(),
                                   QDateTime::currentDateTimeUtc()));
    // Refused requests are recorded too, in sending order: 9 answers the empty session key, 13 the
    // wrong signature.
    const auto scrobbles = m_sandbox->scrobbles();
    QCOMPARE(scrobbles.size(), size_t(2));
    QCOMPARE(scrobbles[0].sessionKey, QString());
    QCOMPARE(scrobbles[0].errorCode, 9);
    QCOMPARE(scrobbles[1].errorCode, 13);
}

void LastFmSandboxTest::artistImage() {
    const QString artist = m_sandbox->catalogue().first().artist;
    const platform::OptionalText address = LastFM_Auth::ArtistImageUrl(artist);
    QVERIFY(address);
    QVERIFY(address->startsWith(m_sandbox->baseUrl() + "/lastfm/i/u/600x600/"));
    // An unknown artist yields an absent value, not an empty text.
    QCOMPARE(LastFM_Auth::ArtistImageUrl("no such artist at all"), platform::OptionalText());
}

QTEST_GUILESS_MAIN(LastFmSandboxTest)
#include "tst_lastfm_sandbox.moc"
