// The sign-in form in the application window, offscreen: typing and clicking reach the
// page, the password is not echoed, and the captcha step shows its picture from the
// sandbox before the user reaches the shell.

#include "Pages/OtherPages/AuthPage.h"
#include "Pages/OtherPages/MainPage.h"
#include "PromptingVault.h"
#include "TestEnvironment.h"
#include "TestHttpServer.h"
#include "ViewHarness.h"
#include "app/App.h"
#include "platform/ApplicationData.h"
#include "platform/MessageDialog.h"
#include "platform/Window.h"
#include "sandbox/Sandbox.h"
#include "service/StoredSecret.h"
#include "service/UserData.h"

#include <QKeyEvent>
#include <QQuickItem>
#include <QtTest>
#include <atomic>
#include <thread>

using namespace Zandole;

// Runs the real App against a sandbox service and drives its window through ViewHarness. The
// configuration, stored account, vault and platform window are process-wide, so each test sets up
// what it needs of them before it makes the App, and loads the window before OnLaunched so that
// the view can follow the frame from its first navigation.
class AuthViewTest : public QObject {
    Q_OBJECT

private slots:
    void signInWithCaptchaThroughTheForm_data();
    void signInWithCaptchaThroughTheForm();
    void doubleEnterSignsInOnce();
    void launchBehindALockedKeyring_data();
    void launchBehindALockedKeyring();

private:
    // The checks inside these helpers return only from the helper: a missing item fails the test,
    // but the calling test function carries on.
    void type(test::ViewHarness& views, const QString& field, const QString& text);
    void click(test::ViewHarness& views, const QString& item);
};

// Focuses the field, then sends one key click per character to the window, so the text takes the
// same route as real typing. Characters go through Latin-1, so `text` has to stay within that set.
void AuthViewTest::type(test::ViewHarness& views, const QString& field, const QString& text) {
    QQuickItem* item = views.find(field);
    QVERIFY2(item && item->isVisible(), qPrintable(field));
    item->forceActiveFocus();
    for (const QChar ch : text)
        QTest::keyClick(views.window(), ch.toLatin1());
}

void AuthViewTest::click(test::ViewHarness& views, const QString& name) {
    QQuickItem* item = views.find(name);
    QVERIFY2(item && item->isVisible(), qPrintable(name));
    // The click goes to a window position, not to the item, so it also proves that nothing covers
    // the item's middle.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(views.window(), Qt::LeftButton, {}, centre.toPoint());
}

void AuthViewTest::signInWithCaptchaThroughTheForm_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("wide") << QSize(1100, 720);
    QTest::newRow("narrow") << QSize(350, 600);
}

void AuthViewTest::signInWithCaptchaThroughTheForm() {
    QFETCH(QSize, size);
    // The row's name keeps the screenshots apart: the second row writes "auth_form_narrow".
    const QString suffix = QTest::currentDataTag();
    test::TestEnvironment environment;
    sandbox::Sandbox service;
    platform::Configuration::SetCurrent(service.configuration());
    SDK::UserData::UserDataLocalClear();
    // Drops the content a previous row or test left in the shared window, so the launch starts
    // from an empty one.
    platform::Window::Current().reset();

    App app;
    test::ViewHarness views;
    QVERIFY(views.loadMainWindow(size));
    app.OnLaunched(QString());
    // The window's content is the frame, and the frame's content is the current page.
    auto* page = qobject_cast<AuthPage*>(platform::Window::Current().Content()->Content());
    QVERIFY(page);
    views.settle();
    QVERIFY(!views.find("captchaImage")->isVisible());
    const QQuickItem* validation = views.find("AuthWebView"); // made once a validation is asked for
    QVERIFY(!validation || !validation->isVisible());
    QVERIFY(!views.find("WebEngineSurface")); // no browser until a validation is asked for

    type(views, "loginTextBox", sandbox::logins::kCaptcha);
    type(views, "pasPasswordBox", sandbox::logins::kPassword);
    // Compares the page object with what was typed into the view, which proves that the two are
    // bound.
    QCOMPARE(page->loginTextBox.Text(), QString(sandbox::logins::kCaptcha));
    QCOMPARE(page->pasPasswordBox.Password(), QString(sandbox::logins::kPassword));
    // displayText is what the field paints: one mask character for each typed one, so the length
    // must match while the text must not.
    const QString shown = views.find("pasPasswordBox")->property("displayText").toString();
    QCOMPARE(shown.size(), qsizetype(qstrlen(sandbox::logins::kPassword)));
    QVERIFY(!shown.contains(sandbox::logins::kPassword));
    views.screenshot("auth_form_" + suffix);

    click(views, "SignInButton");
    // Read without waiting, so the refusal must have arrived and the dialog must be up by the time
    // the click returns.
    QCOMPARE(views.textOf("MessageDialogText"), QStringLiteral("Для входа потребуется ввести каптчу."));
    QQuickItem* picture = views.find("captchaImage");
    QVERIFY(picture->isVisible());
    QTRY_COMPARE(picture->property("status").toInt(), 1); // Image.Ready: loaded from the sandbox
    QVERIFY(views.find("captchaTextBox")->isVisible());
    views.settle();
    views.screenshot("auth_captcha_dialog_" + suffix);

    QCOMPARE(views.textOf("MessageDialogCommand0"), QStringLiteral("Закрыть"));
    click(views, "MessageDialogCommand0");
    // The dialog has to be gone before the captcha field can be typed into and the button clicked
    // again.
    QTRY_COMPARE(platform::DialogHost::instance().count(), 0);
    // The sandbox gives the right answer for the captcha id that the page received with the
    // refusal.
    type(views, "captchaTextBox", service.captchaKey(page->captchaSid));
    views.settle();
    views.screenshot("auth_captcha_" + suffix);
    click(views, "SignInButton");
    QTRY_VERIFY(qobject_cast<MainPage*>(platform::Window::Current().Content()->Content()));
    QVERIFY(SDK::UserData::IsStored());
    // The name is filled in by a request that the shell makes after it appears. Waiting for it
    // keeps that request from being cut off by the end of the test.
    QTRY_VERIFY(!MainPage::rootMainPage()->UserName.Text().isEmpty());
    VIEW_VERIFY_NO_WARNINGS();
    SDK::UserData::UserDataLocalClear();
}

// Enter pressed twice, 50 ms apart, in the password field while the token endpoint
// takes 1.5 s and the keyring then waits on its prompt: one grant, one shell.
void AuthViewTest::doubleEnterSignsInOnce() {
    test::TestEnvironment environment;
    sandbox::Sandbox service;
    // Atomic, so the handler can count on another thread while the test reads. It is declared
    // before the endpoint, and so outlives the handler that refers to it.
    std::atomic<int> grants{0};
    test::TestHttpServer slowEndpoint;
    slowEndpoint.setHandler([&](const test::RecordedRequest&) {
        ++grants;
        // 1500 ms is far longer than the 50 ms between the presses, so the second Enter arrives
        // while the first grant is still open.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        // The reply carries the sandbox's own token and user id, so the shell's later requests to
        // the sandbox are accepted.
        const QString reply = QStringLiteral(R"({"access_token":"%1","expires_in":0,"user_id":%2})")
                                  .arg(service.accessToken(), service.userId());
        return test::ScriptedReply{200, reply.toUtf8(), "application/json"};
    });
    platform::Configuration configuration = service.configuration();
    // Only the token request goes to the slow endpoint; the rest of the configuration still points
    // at the sandbox.
    configuration.tokenEndpoint = slowEndpoint.baseUrl() + QStringLiteral("/token");
    platform::Configuration::SetCurrent(configuration);
    SDK::UserData::UserDataLocalClear();
    auto vault = std::make_shared<test::PromptingVault>();
    platform::PasswordVault::SetCurrent(vault);
    platform::Window::Current().reset();

    App app;
    test::ViewHarness views;
    QVERIFY(views.loadMainWindow(QSize(1100, 720)));
    app.OnLaunched(QString());
    platform::Frame* frame = platform::Window::Current().Content();
    auto* page = qobject_cast<AuthPage*>(frame->Content());
    QVERIFY(page);
    int shells = 0;
    // Counts arrivals at the shell instead of looking at the final page, since a second navigation
    // to MainPage would otherwise go unnoticed. Connected after the launch, it does not count the
    // sign-in page's own navigation.
    connect(frame, &platform::Frame::Navigated, this, [&](const platform::NavigationEventArgs&) {
        shells += qobject_cast<MainPage*>(frame->Content()) ? 1 : 0;
    });
    // The launch's read: the keyring opens and holds no account.
    vault->answer(true);
    QTRY_VERIFY(page->splog.isVisible());
    views.settle();
    type(views, "loginTextBox", sandbox::logins::kUser);
    type(views, "pasPasswordBox", sandbox::logins::kPassword);

    // The presses come from the window system while the first grant holds the UI thread.
    QWindow* window = views.window();
    // A separate thread is needed because the UI thread is blocked in the first grant. postEvent
    // may be called from any thread, and the event queue takes ownership of the events.
    std::thread keyboard([window] {
        for (int press = 0; press < 2; ++press) {
            QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r"));
            QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, "\r"));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    // One waiting prompt means that the grant has returned and the account is being written to the
    // keyring.
    QTRY_VERIFY(vault->waiting() == 1);
    keyboard.join();
    QTRY_VERIFY(page->ring.IsActive());
    // Delivers key events that are still queued, so the second Enter has been handled before the
    // button and the grant count are checked.
    QCoreApplication::sendPostedEvents();
    views.settle();
    QVERIFY(!views.find("SignInButton")->isEnabled());
    views.screenshot("auth_signing_in");
    QCOMPARE(grants.load(), 1);

    // Answers the second prompt, the one for storing the account, which lets the sign-in finish.
    vault->answer(true);
    QTRY_COMPARE(shells, 1);
    QTRY_VERIFY(!MainPage::rootMainPage()->UserName.Text().isEmpty());
    // Checked again once the shell has loaded, to catch a second grant or navigation that was only
    // delayed.
    QCOMPARE(grants.load(), 1);
    QCOMPARE(shells, 1);
    VIEW_VERIFY_NO_WARNINGS();
    SDK::UserData::UserDataLocalClear();
}

void AuthViewTest::launchBehindALockedKeyring_data() {
    QTest::addColumn<bool>("userIdStored");
    // A token left in the keyring by an earlier run does not make an account.
    QTest::newRow("no userid, a token left") << false;
    QTest::newRow("account stored") << true;
}

// A start behind a locked keyring whose prompt nobody answers. Without a "userid" the
// form is in the first frame, and the sign-in page got the launch arguments; with one,
// the page got no parameter and turns its ring while the keyring waits.
void AuthViewTest::launchBehindALockedKeyring() {
    QFETCH(bool, userIdStored);
    test::TestEnvironment environment;
    // Clearing comes before the token and "userid" are put in place, or it could wipe what the
    // test has just prepared.
    SDK::UserData::UserDataLocalClear();
    auto vault = std::make_shared<test::PromptingVault>();
    platform::PasswordVault::SetCurrent(vault);
    vault->store(SDK::kVaultResource, "access_token", "left-token");
    // The token is there in both rows, so this local setting is the only difference between them.
    if (userIdStored)
        platform::ApplicationData::Current().LocalSettingsContainer().setText("userid", "42");
    platform::Window::Current().reset();

    App app;
    test::ViewHarness views;
    QVERIFY(views.loadMainWindow(QSize(1100, 720)));
    QVariant parameter;
    // The frame does not exist until OnLaunched, so the test waits for it to become the window's
    // content and then listens to it, in time for the first navigation.
    connect(&platform::Window::Current(), &platform::Window::contentChanged, this, [&] {
        if (platform::Frame* root = platform::Window::Current().Content())
            connect(root, &platform::Frame::Navigated, this,
                    [&](const platform::NavigationEventArgs& e) { parameter = e.Parameter; });
    });
    // What the first frame that shows the sign-in page holds.
    bool formInFirstFrame = false;
    bool framed = false;
    // afterAnimating is emitted on the UI thread just before a frame is synchronised for
    // rendering, so the items can be read directly and hold what that frame will show.
    connect(views.window(), &QQuickWindow::afterAnimating, this, [&] {
        // Frames before the sign-in page exists are skipped, and `framed` then keeps later frames
        // from overwriting the first result.
        if (framed || !views.find("AuthPage"))
            return;
        framed = true;
        QQuickItem* form = views.find("splog");
        // Opacity is checked too: a form that is visible but still fading in from zero would not
        // be seen in that frame.
        formInFirstFrame = form && form->isVisible() && form->opacity() > 0;
    });
    app.OnLaunched(QStringLiteral("launch-arguments"));
    QTRY_VERIFY(framed);
    QCOMPARE(formInFirstFrame, !userIdStored);
    // An invalid QVariant stands for "no parameter", which differs from an empty string.
    QCOMPARE(parameter, userIdStored ? QVariant() : QVariant(QStringLiteral("launch-arguments")));
    // The longer wait shows that the state lasts: the form or the ring is still there well after
    // the first frame.
    views.settle(400);
    auto* page = qobject_cast<AuthPage*>(platform::Window::Current().Content()->Content());
    QVERIFY(page);
    QCOMPARE(page->splog.isVisible(), !userIdStored);
    QCOMPARE(page->ring.IsActive(), userIdStored);
    views.screenshot(userIdStored ? "auth_locked_keyring_account" : "auth_locked_keyring_no_account");
    // Nothing was answered: the prompt still waits.
    QVERIFY(vault->waiting() >= 1);
    VIEW_VERIFY_NO_WARNINGS();
    // The window and this test object both outlive the function, while the lambda refers to its
    // locals. It must be disconnected before the reset below can change the content again.
    disconnect(&platform::Window::Current(), nullptr, this, nullptr);
    // Dialogs belong to a process-wide host, so any still open would carry over into the next row.
    platform::DialogHost::instance().dismissAll();
    platform::Window::Current().reset();
}

QTEST_MAIN(AuthViewTest)
#include "tst_auth_view.moc"
