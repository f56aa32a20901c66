// The two browser sign-ins with the real browser engine, offscreen, against the
// sandbox: the validation page of the password grant (redirect with the account in the
// fragment, or a refusal) and the Last.fm authorisation page (callback with the token).

#include "Controls/AuthWebView.h"
#include "Controls/LastFM_Auth.h"
#include "Pages/OtherPages/AuthPage.h"
#include "Pages/OtherPages/MainPage.h"
#include "TestEnvironment.h"
#include "TestHttpServer.h"
#include "ViewHarness.h"
#include "app/App.h"
#include "platform/MessageDialog.h"
#include "platform/Window.h"
#include "sandbox/Sandbox.h"
#include "service/LastFmAcc.h"
#include "service/UserData.h"

#include <QtTest>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>
#include <unistd.h>

// The browser engine inside libQt6WebEngineCore frees some objects through a base of
// another size, and keeps a few allocations until the process ends; neither is in our
// code, so this binary does not let them end the run.
extern "C" const char* __asan_default_options() {
    return "new_delete_type_mismatch=0";
}
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libQt6WebEngineCore\n";
}

using namespace Zandole;

// The page the Last.fm sign-in is opened from and goes back to.
class OpeningPage : public platform::Page {
    Q_OBJECT
};

class WebSignInTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void validationPageSignsIn();
    void refusedValidationStoresNothing();
    void lastFmAuthorisationSignsIn();
    void lastFmPageThatFailsGoesBack();
    void lastFmCallbackBeforeAnyLoad();

private:
    // The sign-in page of the application window after a grant for `login`.
    AuthPage* signInThroughTheWindow(App& app, test::ViewHarness& views, const char* login);
    LastFM_Auth* openLastFmPage(platform::Frame& frame, test::ViewHarness& views);

    std::unique_ptr<sandbox::Sandbox> m_service;
    std::unique_ptr<test::TestEnvironment> m_environment;
};

namespace {
constexpr int kBrowserTimeout = 30000;
}

void WebSignInTest::initTestCase() {
    m_service = std::make_unique<sandbox::Sandbox>();
}

void WebSignInTest::init() {
    m_environment = std::make_unique<test::TestEnvironment>();
    m_service->reset();
    platform::Configuration::SetCurrent(m_service->configuration());
    SDK::UserData::UserDataLocalClear();
    platform::Window::Current().reset();
}

void WebSignInTest::cleanup() {
    platform::DialogHost::instance().dismissAll();
    SDK::UserData::UserDataLocalClear();
    m_environment.reset();
}

AuthPage* WebSignInTest::signInThroughTheWindow(App& app, test::ViewHarness& views, const char* login) {
    if (!views.loadMainWindow())
        return nullptr;
    app.OnLaunched(QString());
    auto* page = qobject_cast<AuthPage*>(platform::Window::Current().Content()->Content());
    if (!page)
        return nullptr;
    views.settle();
    page->loginTextBox.setText(login);
    page->pasPasswordBox.setPassword(sandbox::logins::kPassword);
    page->StartEnterButtonClick();
    return page;
}

// The validation page loads in the browser, moves on by itself, and the redirect's
// fragment signs the user in: the shell follows.
void WebSignInTest::validationPageSignsIn() {
    App app;
    test::ViewHarness views;
    QPointer<AuthPage> page = signInThroughTheWindow(app, views, sandbox::logins::kValidation);
    QVERIFY(page);
    QVERIFY(page->webView.isVisible());
    QVERIFY(views.find("WebEngineSurface"));
    QTRY_VERIFY_WITH_TIMEOUT(page->webView.webView.isVisible(), kBrowserTimeout);
    QVERIFY(!page->webView.progressRing.IsActive());
    views.settle(500);
    views.screenshot("auth_validation_page");
    QCOMPARE(platform::DialogHost::instance().count(), 0);

    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<MainPage*>(platform::Window::Current().Content()->Content()),
                             kBrowserTimeout);
    SDK::UserData::setAccessToken(std::nullopt);
    SDK::UserData::setUserId(std::nullopt);
    SDK::UserData::UserDataLocalLoad();
    QCOMPARE(SDK::UserData::accessToken(), std::optional(m_service->accessToken()));
    QCOMPARE(SDK::UserData::userId(), std::optional(m_service->userId()));
    // The shell has shown the user (its user request has ended before the shell goes).
    QTRY_VERIFY(!MainPage::rootMainPage()->UserName.Text().isEmpty());
    QTRY_VERIFY(!page); // the sign-in page and its browser are gone
    QCOMPARE(platform::DialogHost::instance().count(), 0);
    VIEW_VERIFY_NO_WARNINGS();
}

// The refusal redirects with an "error" fragment: the control reloads, collapses and
// stores nothing, and the form is there again.
void WebSignInTest::refusedValidationStoresNothing() {
    App app;
    test::ViewHarness views;
    AuthPage* page = signInThroughTheWindow(app, views, sandbox::logins::kRefused);
    QVERIFY(page);
    QSignalSpy reloads(&page->webView.webView, &platform::WebView::refreshRequested);
    QTRY_VERIFY_WITH_TIMEOUT(reloads.size() == 1, kBrowserTimeout);
    QVERIFY(!page->webView.isVisible());
    views.settle(500);
    QVERIFY(!SDK::UserData::accessToken() && !SDK::UserData::userId());
    QVERIFY(platform::Window::Current().Content()->Content() == page);
    QVERIFY(views.find("splog")->isVisible());
    QVERIFY(!views.find("AuthWebView")->isVisible());
    views.screenshot("auth_validation_refused");
    VIEW_VERIFY_NO_WARNINGS();
}

// The settings page's frame as the shell shows it: the Last.fm page opened from another.
LastFM_Auth* WebSignInTest::openLastFmPage(platform::Frame& frame, test::ViewHarness& views) {
    frame.Navigate<OpeningPage>();
    if (!views.load(QUrl("qrc:/qt/qml/Zandole/app/FrameView.qml"),
                    {{"frame", QVariant::fromValue<QObject*>(&frame)}}))
        return nullptr;
    frame.Navigate<LastFM_Auth>();
    return qobject_cast<LastFM_Auth*>(frame.Content());
}

// The authorisation page loads, grants by itself a moment later and redirects to the
// callback address: the session is stored, the callback never sent, and the page goes
// back.
void WebSignInTest::lastFmAuthorisationSignsIn() {
    test::TestHttpServer callback;
    callback.setReply({200, "<html></html>", "text/html"});
    platform::Configuration config = m_service->configuration();
    config.lastFmRedirectUri = callback.baseUrl() + "/lastfm-callback";
    platform::Configuration::SetCurrent(config);
    SDK::LastFmAcc account;
    LastFM_Auth::setSettingsViewModel(&account);

    test::ViewHarness views;
    platform::Frame frame;
    LastFM_Auth* page = openLastFmPage(frame, views);
    QVERIFY(page);
    // The ring runs while the page loads, and stops once it has loaded.
    QQuickItem* ring = views.find("progressRing");
    QVERIFY(ring);
    QVERIFY(page->progressRing.IsActive());
    QVERIFY(ring->property("running").toBool());
    QTRY_VERIFY_WITH_TIMEOUT(page->webView.isVisible(), kBrowserTimeout);
    QVERIFY(!page->progressRing.IsActive());
    QVERIFY(!ring->property("running").toBool());
    views.settle(500);
    views.screenshot("lastfm_auth_page");

    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<OpeningPage*>(frame.Content()), kBrowserTimeout);
    QCOMPARE(account.name(), m_service->lastFmUserName());
    QCOMPARE(account.key().size(), 32);
    QVERIFY(!LastFM_Auth::token.isEmpty());
    views.settle(300);
    QCOMPARE(callback.requests().size(), size_t(0));
    QCOMPARE(platform::DialogHost::instance().count(), 0);
    LastFM_Auth::setSettingsViewModel(nullptr);
    VIEW_VERIFY_NO_WARNINGS();
}

// The service refuses the page (an unknown API key, answered with 403): the dialog,
// then back.
void WebSignInTest::lastFmPageThatFailsGoesBack() {
    platform::Configuration config = m_service->configuration();
    config.lastFmApiKey = "0123456789abcdef0123456789abcdef";
    platform::Configuration::SetCurrent(config);

    test::ViewHarness views;
    platform::Frame frame;
    QVERIFY(openLastFmPage(frame, views));
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<OpeningPage*>(frame.Content()), kBrowserTimeout);
    QCOMPARE(platform::DialogHost::instance().count(), 1);
    QCOMPARE(platform::DialogHost::instance().content(), QStringLiteral("Ошибка соединения с сервром! Попробуйте позже..."));
    views.settle(300);
    QCOMPARE(platform::DialogHost::instance().count(), 1);
    VIEW_VERIFY_NO_WARNINGS();
}

// The authorisation page may hand over at once (a redirect straight to the callback),
// before any page has loaded: the sign-in still goes back once, without a dialog.
void WebSignInTest::lastFmCallbackBeforeAnyLoad() {
    test::TestHttpServer callback;
    platform::Configuration config = m_service->configuration();
    config.lastFmRedirectUri = callback.baseUrl() + "/lastfm-callback";
    config.lastFmAuthPage = m_service->baseUrl() + "/lastfm/api/grant?";
    platform::Configuration::SetCurrent(config);

    test::ViewHarness views;
    platform::Frame frame;
    frame.Navigate<OpeningPage>();
    frame.Navigate<OpeningPage>();
    QVERIFY(openLastFmPage(frame, views));
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<OpeningPage*>(frame.Content()), kBrowserTimeout);
    views.settle(1000);
    QCOMPARE(frame.BackStack().size(), 2);
    QCOMPARE(SDK::LastFmAcc().name(), m_service->lastFmUserName());
    QCOMPARE(callback.requests().size(), size_t(0));
    QCOMPARE(platform::DialogHost::instance().count(), 0);
    VIEW_VERIFY_NO_WARNINGS();
}

int main(int argc, char** argv) {
    // The engine's own sandbox cannot run as root; this is for the tests only.
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    WebSignInTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_web_sign_in.moc"
