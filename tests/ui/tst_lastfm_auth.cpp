// The Last.fm sign-in page's handlers, with the browser engine replaced by the test:
// the test reports the navigations the engine would report, and the session exchange
// runs against the sandbox's Last.fm service through the real HTTP client.

#include "Controls/LastFM_Auth.h"
#include "TestEnvironment.h"
#include "TestHttpServer.h"
#include "platform/Frame.h"
#include "platform/HttpClient.h"
#include "platform/MessageDialog.h"
#include "sandbox/Sandbox.h"
#include "service/LastFM_Auth.h"
#include "service/LastFmAcc.h"

#include <QtTest>

using namespace Zandole;

// The page the sign-in is opened from and goes back to.
class OpeningPage : public platform::Page {
    Q_OBJECT
};

// The two servers are built once and wiped before each test, while the environment, the frame and
// the page are made anew. Tests play the browser: they report navigations to the page's web view
// and then look at the frame, the account and the requests the servers recorded.
class LastFmAuthTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void opensTheAuthorisationPage();
    void callbackWithTokenSignsInOnceAndGoesBack();
    void otherNavigationsAreLeftAlone_data();
    void otherNavigationsAreLeftAlone();
    void unusableCallbacks_data();
    void unusableCallbacks();
    void failedLoadBeforeTheFirstGoesBack_data();
    void failedLoadBeforeTheFirstGoesBack();
    void failedLoadAfterTheFirstIsIgnored();
    void writesTheSettingsViewModel();

private:
    // A token the authorisation page would hand to the callback.
    QString grantedToken();
    // Used both as the configured redirect address and for the navigations the tests report, so
    // the page recognises them as its callback.
    QString callback() const { return m_callback->baseUrl() + "/lastfm-callback"; }
    QList<sandbox::Request> sessionRequests() const;
    // Goes through m_page, so it is meant for use while the sign-in page is open; after the step
    // back the tests look at m_frame instead.
    platform::WebView& browser() { return m_page->webView; }
    // Reports one successful load from start to end. The page treats a failure before this
    // differently from one after it.
    void loadAuthorisationPage() {
        browser().reportNavigationStarting(browser().Source());
        browser().reportNavigationCompleted(browser().Source(), true, 200, 0);
    }

    std::unique_ptr<sandbox::Sandbox> m_service;
    std::unique_ptr<test::TestHttpServer> m_callback;
    std::unique_ptr<test::TestEnvironment> m_environment;
    std::unique_ptr<platform::Frame> m_frame;
    // Not owned: the frame holds the page, so cleanup() clears this pointer before it drops the
    // frame.
    LastFM_Auth* m_page = nullptr;
};

void LastFmAuthTest::initTestCase() {
    m_service = std::make_unique<sandbox::Sandbox>();
    m_callback = std::make_unique<test::TestHttpServer>();
    // Gives the redirect of the grant something to end on, so that the request in grantedToken()
    // completes normally.
    m_callback->setReply({200, "<html></html>", "text/html"});
}

void LastFmAuthTest::init() {
    m_environment = std::make_unique<test::TestEnvironment>();
    m_service->reset();
    m_callback->clearRequests();
    // Works on a copy of the service's configuration that differs only in the redirect address,
    // and is made current before the page is created.
    platform::Configuration config = m_service->configuration();
    config.lastFmRedirectUri = callback();
    platform::Configuration::SetCurrent(config);
    // The token is static and would otherwise carry over from the previous test.
    LastFM_Auth::token.clear();
    m_frame = std::make_unique<platform::Frame>();
    // Visited first so that the sign-in page has exactly one page to go back to.
    m_frame->Navigate<OpeningPage>();
    m_frame->Navigate<LastFM_Auth>();
    m_page = qobject_cast<LastFM_Auth*>(m_frame->Content());
    // A failed check in init() makes Qt Test skip the test function, so the tests use m_page
    // without checking it again.
    QVERIFY(m_page);
}

void LastFmAuthTest::cleanup() {
    platform::DialogHost::instance().dismissAll();
    // The account handed over is a local variable of the test and no longer exists, so the static
    // pointer must not outlive it.
    LastFM_Auth::setSettingsViewModel(nullptr);
    m_page = nullptr;
    m_frame.reset();
    QTest::qWait(10);
    m_environment.reset();
}

QString LastFmAuthTest::grantedToken() {
    // The callback is a whole address inside a query value, so it is percent-encoded to keep its
    // own separators from being read as part of the outer address.
    const QString grant = m_service->baseUrl() + "/lastfm/api/grant?api_key=" +
                          platform::Configuration::Current().lastFmApiKey +
                          "&cb=" + QUrl::toPercentEncoding(callback());
    // The grant redirects to the callback server, which records the token.
    platform::HttpClient::Get(grant);
    const test::RecordedRequest handed = m_callback->lastRequest();
    // Both records are wiped after the token is read, so later counts include only what the page
    // itself sends.
    m_callback->clearRequests();
    m_service->clearRequests();
    return QUrlQuery(QString::fromUtf8(handed.rawQuery)).queryItemValue("token");
}

QList<sandbox::Request> LastFmAuthTest::sessionRequests() const {
    QList<sandbox::Request> found;
    for (const sandbox::Request& request : m_service->requests()) {
        // Picks out the session exchange, so other calls to the service do not disturb the counts.
        if (request.rawQuery.contains("method=auth.getSession"))
            found.append(request);
    }
    return found;
}

void LastFmAuthTest::opensTheAuthorisationPage() {
    QCOMPARE(m_page->webView.Source(), QUrl(SDK::LastFM_Auth::AuthorizationPageAddress()));
    QVERIFY(m_page->webView.hasNavigated());
    QVERIFY(!m_page->webView.isVisible());
    QVERIFY(m_page->progressRing.IsActive());
    loadAuthorisationPage();
    QVERIFY(m_page->webView.isVisible());
    QVERIFY(!m_page->progressRing.IsActive());
}

// One session request with the token, the signature stored before it and the account
// after it, the callback itself never sent, then one step back.
void LastFmAuthTest::callbackWithTokenSignsInOnceAndGoesBack() {
    loadAuthorisationPage();
    const QString token = grantedToken();
    QVERIFY(!token.isEmpty());
    SDK::LastFmAcc account;
    QStringList changes;
    // Collects the names in the order they change. At the moment "sig" changes no session request
    // may have been sent yet, which shows that the signature is stored first.
    connect(&account, &SDK::LastFmAcc::PropertyChanged, this, [&](const QString& name) {
        changes.append(name);
        if (name == "sig")
            QCOMPARE(sessionRequests().size(), 0);
    });
    LastFM_Auth::setSettingsViewModel(&account);

    // True means the page stopped the navigation. The checks that follow do not wait, so the
    // exchange and the step back must be finished when this call returns.
    const bool cancelled = browser().reportNavigationStarting(QUrl(callback() + "?token=" + token));
    QVERIFY(cancelled);
    QCOMPARE(LastFM_Auth::token, token);
    const QList<sandbox::Request> sent = sessionRequests();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(QUrlQuery(QString::fromUtf8(sent.first().rawQuery)).queryItemValue("token"), token);
    QCOMPARE(changes, QStringList({"sig", "name", "key"}));
    QCOMPARE(account.sig(), SDK::LastFM_Auth::SessionSignature(token));
    QCOMPARE(account.name(), m_service->lastFmUserName());
    QCOMPARE(account.key().size(), 32);
    QVERIFY(qobject_cast<OpeningPage*>(m_frame->Content()));
    // The opening page is the first in the history, so nothing behind it means that the page went
    // back once and did not navigate forward to a new one.
    QVERIFY(!m_frame->CanGoBack());
    QCOMPARE(m_callback->requests().size(), size_t(0));
    QCOMPARE(platform::DialogHost::instance().count(), 0);
}

void LastFmAuthTest::otherNavigationsAreLeftAlone_data() {
    QTest::addColumn<QString>("address");
    QTest::newRow("a Last.fm page") << "/lastfm/api/grant?api_key=k&cb=x";
    // Here the callback is only a value within another address, so finding it somewhere in the
    // text must not be enough to count as a sign-in.
    QTest::newRow("the callback inside a query") << "/lastfm/login?next=CALLBACK?token=t";
}

void LastFmAuthTest::otherNavigationsAreLeftAlone() {
    QFETCH(QString, address);
    loadAuthorisationPage();
    address.replace("CALLBACK", QUrl::toPercentEncoding(callback()));
    QVERIFY(!browser().reportNavigationStarting(QUrl(m_service->baseUrl() + address)));
    QVERIFY(sessionRequests().isEmpty());
    QVERIFY(m_frame->Content() == m_page);
}

void LastFmAuthTest::unusableCallbacks_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("sessionRequests");
    QTest::newRow("empty token") << "?token=" << 0;
    // With nothing appended, the address has no '=' to split at, so all of it is sent as the
    // token. The service refuses it, hence one request and no sign-in.
    QTest::newRow("no '=': the whole address is the token") << "" << 1;
    QTest::newRow("token the service refuses") << "?token=0123456789abcdef" << 1;
}

// The account stays as it was and the page goes back without a message.
void LastFmAuthTest::unusableCallbacks() {
    QFETCH(QString, query);
    // This local hides the member function of the same name, which is why the call below is
    // written with this->.
    QFETCH(int, sessionRequests);
    loadAuthorisationPage();
    // Not handed to the page, but accounts read the same stored values, so anything the page
    // stored would show up here.
    SDK::LastFmAcc account;
    account.setName("earlier");
    account.setKey("earlier-key");
    QVERIFY(browser().reportNavigationStarting(QUrl(callback() + query)));
    QCOMPARE(this->sessionRequests().size(), sessionRequests);
    QCOMPARE(account.name(), QString("earlier"));
    QCOMPARE(account.key(), QString("earlier-key"));
    QVERIFY(qobject_cast<OpeningPage*>(m_frame->Content()));
    QCOMPARE(platform::DialogHost::instance().count(), 0);
}

void LastFmAuthTest::failedLoadBeforeTheFirstGoesBack_data() {
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<int>("httpStatus");
    QTest::newRow("no connection") << false << 0;
    // The load itself succeeded, so only the HTTP status marks it as failed.
    QTest::newRow("server error") << true << 500;
}

void LastFmAuthTest::failedLoadBeforeTheFirstGoesBack() {
    QFETCH(bool, loaded);
    QFETCH(int, httpStatus);
    // Reported without a successful load before it, which is what makes the page show its message
    // and go back. The error code is non-zero only in the row where nothing was loaded.
    browser().reportNavigationCompleted(browser().Source(), loaded, httpStatus, loaded ? 0 : -105);
    QCOMPARE(platform::DialogHost::instance().count(), 1);
    QCOMPARE(platform::DialogHost::instance().content(),
             QStringLiteral("Ошибка соединения с сервром! Попробуйте позже..."));
    QVERIFY(qobject_cast<OpeningPage*>(m_frame->Content()));
}

void LastFmAuthTest::failedLoadAfterTheFirstIsIgnored() {
    loadAuthorisationPage();
    // The page cancels the callback navigation itself, so a failed load of that address must not
    // bring up the message or close the page once the first load has succeeded.
    browser().reportNavigationCompleted(QUrl(callback() + "?token=t"), false, 0, -3);
    QCOMPARE(platform::DialogHost::instance().count(), 0);
    QVERIFY(m_frame->Content() == m_page);
    QVERIFY(m_page->webView.isVisible());
}

// Without a settings view-model handed over, the account is still stored: every
// account reads the same stored values.
void LastFmAuthTest::writesTheSettingsViewModel() {
    loadAuthorisationPage();
    const QString token = grantedToken();
    browser().reportNavigationStarting(QUrl(callback() + "?token=" + token));
    // Created after the sign-in, so its values can only come from storage and not from change
    // signals.
    SDK::LastFmAcc account;
    QCOMPARE(account.name(), m_service->lastFmUserName());
    QCOMPARE(account.key().size(), 32);
}

// The class with Q_OBJECT is defined in this source file, so the generated moc code has to be
// included after it.
QTEST_MAIN(LastFmAuthTest)
#include "tst_lastfm_auth.moc"
