// The validation web view's handlers, with the browser engine replaced by the test: the
// test reports the navigations that the engine would report. The sign-in page is real
// and gets its "need_validation" reply from the sandbox.

#include "Controls/AuthWebView.h"
#include "Pages/OtherPages/AuthPage.h"
#include "Pages/OtherPages/MainPage.h"
#include "TestEnvironment.h"
#include "platform/Frame.h"
#include "platform/MessageDialog.h"
#include "platform/Window.h"
#include "sandbox/Sandbox.h"
#include "service/UserData.h"

#include <QtTest>

using namespace Zandole;

class AuthWebViewTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void tokenFragmentStoresTheAccountAndShowsTheShell();
    void errorFragmentReloadsAndStoresNothing();
    void otherAddressesPass_data();
    void otherAddressesPass();
    void failedFirstLoadKeepsTheRingUntilALoadSucceeds();
    void laterFailedLoadShowsNoDialog();
    void redirectWithoutFragmentStoresNothing();
    void secondValidationSubscribesEachHandlerOnce();
    void secondValidationAfterALoadReArmsTheLoadHandler();

private:
    // The sign-in page after a "need_validation" reply.
    AuthPage* validationPage();
    platform::WebView& browser() { return m_page->webView.webView; }
    QString redirect() const { return m_service->baseUrl() + "/blank.html"; }
    QString tokenRedirect() const {
        return redirect() + "#access_token=" + m_service->accessToken() +
               "&expires_in=0&user_id=" + m_service->userId();
    }
    // Reports a navigation as the engine would: its start, then a successful end.
    bool navigate(const QString& address, bool loads = true) {
        const bool cancelled = browser().reportNavigationStarting(QUrl(address));
        browser().reportNavigationCompleted(QUrl(address), loads, loads ? 200 : 0, loads ? 0 : -105);
        return cancelled;
    }
    void loadValidationPage() { navigate(AuthWebView::red_url); }
    int dialogs() const { return platform::DialogHost::instance().count(); }

    std::unique_ptr<sandbox::Sandbox> m_service;
    std::unique_ptr<test::TestEnvironment> m_environment;
    std::unique_ptr<platform::Frame> m_frame;
    AuthPage* m_page = nullptr;
};

void AuthWebViewTest::initTestCase() {
    m_service = std::make_unique<sandbox::Sandbox>();
}

void AuthWebViewTest::init() {
    m_environment = std::make_unique<test::TestEnvironment>();
    m_service->reset();
    platform::Configuration::SetCurrent(m_service->configuration());
    SDK::UserData::UserDataLocalClear();
    platform::Window::Current().reset();
    m_frame = std::make_unique<platform::Frame>();
    m_page = validationPage();
}

void AuthWebViewTest::cleanup() {
    platform::DialogHost::instance().dismissAll();
    m_page = nullptr;
    m_frame.reset();
    QTest::qWait(10);
    SDK::UserData::UserDataLocalClear();
    m_environment.reset();
}

AuthPage* AuthWebViewTest::validationPage() {
    m_frame->Navigate<AuthPage>();
    auto* page = qobject_cast<AuthPage*>(m_frame->Content());
    if (!page)
        return nullptr;
    page->loginTextBox.setText(sandbox::logins::kValidation);
    page->pasPasswordBox.setPassword(sandbox::logins::kPassword);
    page->StartEnterButtonClick();
    return page;
}

void AuthWebViewTest::tokenFragmentStoresTheAccountAndShowsTheShell() {
    QVERIFY(m_page && m_page->webView.isVisible());
    QVERIFY(!browser().isVisible());
    QVERIFY(m_page->webView.progressRing.IsActive());
    loadValidationPage();
    QVERIFY(browser().isVisible());
    QVERIFY(!m_page->webView.progressRing.IsActive());

    // The page's own handler runs first and finds no account yet; the control takes it
    // from the fragment; the page moves on when the redirect completes.
    QVERIFY(!browser().reportNavigationStarting(QUrl(tokenRedirect())));
    QVERIFY(!m_page->webView.isVisible());
    QVERIFY(m_frame->Content() == m_page);
    SDK::UserData::setAccessToken(std::nullopt);
    SDK::UserData::setUserId(std::nullopt);
    SDK::UserData::UserDataLocalLoad();
    QCOMPARE(SDK::UserData::accessToken(), std::optional(m_service->accessToken()));
    QCOMPARE(SDK::UserData::userId(), std::optional(m_service->userId()));

    browser().reportNavigationCompleted(QUrl(tokenRedirect()), true, 200, 0);
    auto* shell = qobject_cast<MainPage*>(m_frame->Content());
    QVERIFY(shell);
    QCOMPARE(dialogs(), 0);
    // The shell's user request ends before the shell goes.
    QTRY_VERIFY(!shell->UserName.Text().isEmpty());
}

void AuthWebViewTest::errorFragmentReloadsAndStoresNothing() {
    QVERIFY(m_page);
    loadValidationPage();
    QSignalSpy reloads(&browser(), &platform::WebView::refreshRequested);
    navigate(redirect() + "#error=access_denied&error_reason=user_denied");
    QCOMPARE(reloads.size(), 1);
    QVERIFY(!m_page->webView.isVisible());
    QVERIFY(!SDK::UserData::accessToken() && !SDK::UserData::userId());
    QVERIFY(m_frame->Content() == m_page);
    QVERIFY(m_page->splog.isVisible());
    QCOMPARE(dialogs(), 0);
}

void AuthWebViewTest::otherAddressesPass_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("a link inside the page") << "/validate/confirm?sid=1";
    QTest::newRow("the redirect page's name in other case") << "/Blank.html#access_token=t&user_id=1";
    QTest::newRow("the redirect page's address later in the query")
        << "/other?next=/blank.html#access_token=t&user_id=1";
    QTest::newRow("a page whose name continues the redirect page's")
        << "/blank.html.evil#access_token=t&user_id=1";
}

void AuthWebViewTest::otherAddressesPass() {
    QFETCH(QString, path);
    QVERIFY(m_page);
    loadValidationPage();
    QSignalSpy reloads(&browser(), &platform::WebView::refreshRequested);
    QVERIFY(!navigate(m_service->baseUrl() + path));
    QVERIFY(m_page->webView.isVisible());
    QVERIFY(!SDK::UserData::accessToken());
    QCOMPARE(reloads.size(), 0);
}

void AuthWebViewTest::failedFirstLoadKeepsTheRingUntilALoadSucceeds() {
    QVERIFY(m_page);
    navigate(AuthWebView::red_url, false);
    QCOMPARE(dialogs(), 1);
    QCOMPARE(platform::DialogHost::instance().content(),
             QStringLiteral("Ошибка соединения с интернетом! Проверьте соединение..."));
    QVERIFY(!browser().isVisible());
    QVERIFY(m_page->webView.progressRing.IsActive());

    // An HTTP error page counts as a failed load too.
    browser().reportNavigationCompleted(QUrl(AuthWebView::red_url), true, 404, 0);
    QCOMPARE(dialogs(), 2);

    loadValidationPage();
    QVERIFY(browser().isVisible());
    QVERIFY(!m_page->webView.progressRing.IsActive());
    QCOMPARE(dialogs(), 2);
}

void AuthWebViewTest::laterFailedLoadShowsNoDialog() {
    QVERIFY(m_page);
    loadValidationPage();
    navigate(m_service->baseUrl() + "/validate/confirm?sid=1", false);
    QCOMPARE(dialogs(), 0);
    QVERIFY(browser().isVisible());
}

// The whole address goes to the account store, nothing in it matches, and the values
// held (none) are saved: the page stays on its form.
void AuthWebViewTest::redirectWithoutFragmentStoresNothing() {
    QVERIFY(m_page);
    loadValidationPage();
    navigate(redirect() + "?state=done");
    QVERIFY(!m_page->webView.isVisible());
    QVERIFY(!SDK::UserData::accessToken() && !SDK::UserData::userId());
    QVERIFY(m_frame->Content() == m_page);
}

// A second "need_validation" reply while the first page never loaded: every handler
// runs once per event (one dialog per failed load, one reload and one collapse per
// redirect).
void AuthWebViewTest::secondValidationSubscribesEachHandlerOnce() {
    QVERIFY(m_page);
    const QString first = AuthWebView::red_url;
    m_page->StartEnterButtonClick();
    QVERIFY(AuthWebView::red_url != first);
    QCOMPARE(browser().Source(), QUrl(AuthWebView::red_url));

    navigate(AuthWebView::red_url, false);
    QCOMPARE(dialogs(), 1);

    QSignalSpy reloads(&browser(), &platform::WebView::refreshRequested);
    QSignalSpy collapses(&m_page->webView, &platform::UIElement::VisibilityChanged);
    browser().reportNavigationStarting(QUrl(redirect() + "#error=access_denied"));
    QCOMPARE(reloads.size(), 1);
    QCOMPARE(collapses.size(), 1);
}

// After a successful load the load handler has removed itself; the next validation
// subscribes it again, so a failed first load of the new page is reported once.
void AuthWebViewTest::secondValidationAfterALoadReArmsTheLoadHandler() {
    QVERIFY(m_page);
    loadValidationPage();
    navigate(redirect() + "#error=access_denied");
    QVERIFY(!m_page->webView.isVisible());

    m_page->StartEnterButtonClick();
    QVERIFY(m_page->webView.isVisible());
    navigate(AuthWebView::red_url, false);
    QCOMPARE(dialogs(), 1);
    QSignalSpy collapses(&m_page->webView, &platform::UIElement::VisibilityChanged);
    QVERIFY(!browser().reportNavigationStarting(QUrl(tokenRedirect())));
    QCOMPARE(collapses.size(), 1);
    QVERIFY(SDK::UserData::IsStored());
}

QTEST_MAIN(AuthWebViewTest)
#include "tst_auth_web_view.moc"
