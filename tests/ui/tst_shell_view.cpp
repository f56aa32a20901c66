// The application window against the sandbox: with a stored account the sign-in page
// hands over to the shell, which shows the menu, the user and the own audio page.

#include "Pages/AudioPages/SavedPage.h"
#include "Pages/ListPage.h"
#include "Pages/OtherPages/DownloadsPage.h"
#include "Pages/OtherPages/MainPage.h"
#include "SandboxSignIn.h"
#include "TestEnvironment.h"
#include "ViewHarness.h"
#include "app/App.h"
#include "platform/Window.h"
#include "sandbox/Sandbox.h"
#include "platform/MessageDialog.h"
#include "service/Constants.h"
#include "service/NotifyChannel.h"
#include "service/UserData.h"

#include <QtTest>

using namespace Zandole;

class ShellViewTest : public QObject {
    Q_OBJECT

private slots:
    void shellWithStoredAccount();
    void preparedShellViewIsBuiltAheadAndShown();
};

void ShellViewTest::shellWithStoredAccount() {
    test::TestEnvironment environment;
    sandbox::Sandbox service;
    test::signInTo(service);
    SDK::UserData::UserDataLocalSave();
    SDK::UserData::setAccessToken(std::nullopt);
    SDK::UserData::setUserId(std::nullopt);
    platform::Window::Current().reset();

    App app;
    test::ViewHarness views;
    QVERIFY(views.loadMainWindow());
    // The views reach this App, not one of their own.
    QCOMPARE(App::Current(), &app);
    app.OnLaunched(QString());
    QTRY_VERIFY(views.window()->property("appIsDark").toBool());
    QTRY_VERIFY(qobject_cast<MainPage*>(platform::Window::Current().Content()->Content()));
    QTRY_COMPARE(views.textOf("UserName").isEmpty(), false);
    QCOMPARE(views.textOf("TitlePage"), QStringLiteral("МОИ АУДИОЗАПИСИ"));
    for (int i = 0; i < 7; ++i)
        QVERIFY2(views.find(QStringLiteral("MenuEntry%1").arg(i)), qPrintable(QString::number(i)));
    // The sign-in page ran, so the one-time re-sign-in dialog does not come; a dialog is
    // drawn inside the window, and "Закрыть" closes it.
    views.settle(200);
    QVERIFY(!platform::DialogHost::instance().isOpen());
    platform::MessageDialog dialog(QStringLiteral("Пожалуйста перезайдите в приложение и вы увидите больше аудиозаписей."));
    dialog.Commands.append({QStringLiteral("Выход"), {}});
    dialog.Commands.append({QStringLiteral("Закрыть"), {}});
    dialog.ShowAsync();
    QTRY_VERIFY(views.find("MessageDialogCommand1"));
    QCOMPARE(views.textOf("MessageDialogCommand1"), QStringLiteral("Закрыть"));
    views.settle(300);
    views.screenshot(QStringLiteral("shell-reload-dialog"));
    platform::DialogHost::instance().choose(1);

    // A notice slides in over the content.
    NotifyChannel::SetNotify(Strings::Constants::infoIcon, QStringLiteral("Песня - успешно добавлен!"));
    views.settle(400);
    QCOMPARE(views.textOf("NotifyText"), QStringLiteral("Песня - успешно добавлен!"));
    QVERIFY(views.find("MainNotyfi")->isVisible());
    views.screenshot(QStringLiteral("shell"));

    // "Мои аудиозаписи" clears the content frame's history: the back button follows.
    MainPage* shell = MainPage::rootMainPage();
    shell->SplitViewTopList_ItemClick(5);
    QTRY_VERIFY(views.find("BackButton")->isEnabled());
    shell->SplitViewTopList_ItemClick(0);
    QVERIFY(!shell->ContentFrame.CanGoBack());
    QTRY_VERIFY(!views.find("BackButton")->isEnabled());

    // A narrow window: the pane closes to the toggle in the header.
    views.window()->resize(420, 700);
    views.settle(300);
    views.screenshot(QStringLiteral("shell-narrow"));
    VIEW_VERIFY_NO_WARNINGS();
}

// A frame's page made ahead of its navigation gets its view built in the background,
// hidden, its own content frame's prepared page with it; the navigation shows those very
// items, and a prepared page that is not navigated to takes its view with it.
void ShellViewTest::preparedShellViewIsBuiltAheadAndShown() {
    test::TestEnvironment environment;
    sandbox::Sandbox service;
    test::signInTo(service);
    platform::Window::Current().reset();
    App app;
    test::ViewHarness views;
    platform::Frame frame;
    QVERIFY(views.load(QUrl("qrc:/qt/qml/Zandole/app/FrameView.qml"), {{"frame", QVariant::fromValue<QObject*>(&frame)}}));
    views.engine().setIncubationController(views.window()->incubationController());
    service.clearRequests();

    QPointer<MainPage> shell = frame.Prepare<MainPage>();
    QVERIFY(shell);
    QPointer<platform::Page> ownAudio = shell->ContentFrame.PreparedPage();
    QVERIFY(ownAudio);
    const auto built = [&views](const char* name) { return views.find(QString::fromLatin1(name)); };
    QTRY_VERIFY(built("MainPage") && built("MyAudioPage"));
    QPointer<QQuickItem> shellView = built("MainPage");
    QPointer<QQuickItem> audioView = built("MyAudioPage");
    QVERIFY(!shellView->isVisible() && !audioView->isVisible());
    QVERIFY(!frame.Content());
    QVERIFY(service.requests().empty());

    frame.Navigate<MainPage>();
    QCOMPARE(frame.Content(), shell.data());
    QCOMPARE(shell->ContentFrame.Content(), ownAudio.data());
    QCOMPARE(views.find("MainPage"), shellView.data());
    QCOMPARE(views.find("MyAudioPage"), audioView.data());
    QVERIFY(shellView->isVisible() && audioView->isVisible());
    QTRY_VERIFY(views.find("AudioRow0"));
    QTRY_VERIFY(!shell->UserName.Text().isEmpty());

    // Prepared, then another page is navigated to: the prepared page and its view go.
    QPointer<platform::Page> unused = shell->ContentFrame.Prepare<SavedPage>();
    QVERIFY(unused);
    QTRY_VERIFY(built("SavedPage"));
    QVERIFY(!built("SavedPage")->isVisible());
    shell->ContentFrame.Navigate<DownloadsPage>();
    QTRY_VERIFY(!unused);
    QTRY_VERIFY(!views.find("SavedPage"));
    ListPage::DropAllCaches();
    VIEW_VERIFY_NO_WARNINGS();
}

QTEST_MAIN(ShellViewTest)
#include "tst_shell_view.moc"
