// The application window against the sandbox: with a stored account the sign-in page
// hands over to the shell, which shows the menu, the user and the own audio page.

#include "Pages/AudioPages/MyAudioPage.h"
#include "Pages/AudioPages/PopularPage.h"
#include "Pages/AudioPages/SavedPage.h"
#include "Pages/OtherPages/DownloadsPage.h"
#include "Pages/OtherPages/MainPage.h"
#include "SandboxSignIn.h"
#include "TestEnvironment.h"
#include "ViewHarness.h"
#include "app/App.h"
#include "app/ApplicationResources.h"
#include "platform/Window.h"
#include "sandbox/Sandbox.h"
#include "platform/MessageDialog.h"
#include "service/Constants.h"
#include "service/NotifyChannel.h"
#include "service/UserData.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace Zandole;

class ShellViewTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void shellWithStoredAccount();
    void paneAtStart_data();
    void paneAtStart();
    void bannerTimeAndGlyphColour();
    void preparedShellViewIsBuiltAheadAndShown();

private:
    // The window loaded at `size` and launched with the stored account; the shell.
    MainPage* launch(QSize size = {1100, 720});

    std::unique_ptr<test::TestEnvironment> m_environment;
    std::unique_ptr<sandbox::Sandbox> m_service;
    std::unique_ptr<App> m_app;
    std::unique_ptr<test::ViewHarness> m_views;
};

void ShellViewTest::init() {
    m_environment = std::make_unique<test::TestEnvironment>();
    m_service = std::make_unique<sandbox::Sandbox>();
    test::signInTo(*m_service);
    SDK::UserData::UserDataLocalSave();
    SDK::UserData::setAccessToken(std::nullopt);
    SDK::UserData::setUserId(std::nullopt);
    platform::Window::Current().reset();
    m_app = std::make_unique<App>();
    m_views = std::make_unique<test::ViewHarness>();
}

void ShellViewTest::cleanup() {
    platform::DialogHost::instance().dismissAll();
    m_views.reset();
    ListPage::DropAllCaches();
    m_app.reset();
    m_service.reset();
    m_environment.reset();
}

MainPage* ShellViewTest::launch(QSize size) {
    if (!m_views->loadMainWindow(size))
        return nullptr;
    m_app->OnLaunched(QString());
    if (!QTest::qWaitFor([] { return qobject_cast<MainPage*>(platform::Window::Current().Content()->Content()); }))
        return nullptr;
    return MainPage::rootMainPage();
}


void ShellViewTest::shellWithStoredAccount() {
    test::ViewHarness& views = *m_views;
    MainPage* shell = launch();
    QVERIFY(shell);
    // The views reach this App, not one of their own.
    QCOMPARE(App::Current(), m_app.get());
    QTRY_VERIFY(views.window()->property("appIsDark").toBool());
    // The pane shows the account's name.
    QTRY_COMPARE(views.textOf("UserName"), QStringLiteral("Анна Соколова"));
    QCOMPARE(views.textOf("TitlePage"), QStringLiteral("МОИ АУДИОЗАПИСИ"));
    for (int i = 0; i < 7; ++i)
        QVERIFY2(views.find(QStringLiteral("MenuEntry%1").arg(i)), qPrintable(QString::number(i)));

    // Another page, then the own audio page again: its entry, the first, is highlighted.
    QVERIFY(views.click("MenuEntry3"));
    QTRY_VERIFY(qobject_cast<PopularPage*>(shell->ContentFrame.Content()));
    QTRY_VERIFY(views.find("MenuEntry3")->property("highlighted").toBool());
    QVERIFY(views.click("MenuEntry0"));
    QTRY_VERIFY(qobject_cast<MyAudioPage*>(shell->ContentFrame.Content()));
    QTRY_COMPARE(views.textOf("TitlePage"), QStringLiteral("МОИ АУДИОЗАПИСИ"));
    for (int i = 0; i < 7; ++i)
        QCOMPARE(views.find(QStringLiteral("MenuEntry%1").arg(i))->property("highlighted").toBool(), i == 0);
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

// The pane starts open in a window as wide as "BigWindowSize" and closed in a narrower one.
void ShellViewTest::paneAtStart_data() {
    const int big = int(ApplicationResources::instance().bigWindowSize());
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("open");
    QTest::newRow("narrower") << big - 1 << false;
    QTest::newRow("as wide") << big << true;
}

void ShellViewTest::paneAtStart() {
    QFETCH(int, width);
    QFETCH(bool, open);
    MainPage* shell = launch({width, 720});
    QVERIFY(shell);
    QCOMPARE(shell->MainSplitView.IsPaneOpen(), open);
    QQuickItem* pane = m_views->find("MainSplitView");
    QTRY_COMPARE(pane->width(), open ? 240.0 : 0.0);
    m_views->screenshot(QStringLiteral("shell-at-start-%1").arg(width));
    VIEW_VERIFY_NO_WARNINGS();
}

// A notice stays for the display time and then leaves: still shown at 2.8 s, collapsed
// once the hide that starts at 3 s has ended. The error glyph is drawn red, the
// information glyph is not.
void ShellViewTest::bannerTimeAndGlyphColour() {
    QVERIFY(launch());
    QQuickItem* banner = m_views->find("MainNotyfi");
    QQuickItem* border = m_views->find("NotifyBorder");
    QQuickItem* glyph = m_views->find("NotifyGlyph");
    QVERIFY(banner && border && glyph);
    // The notices of start-up (no saved tracks file here) have left.
    QTRY_VERIFY_WITH_TIMEOUT(!banner->isVisible(), 15000);

    QElapsedTimer clock;
    qint64 collapsedAt = -1;
    connect(banner, &QQuickItem::visibleChanged, this, [&] {
        if (!banner->isVisible() && collapsedAt < 0)
            collapsedAt = clock.elapsed();
    });
    clock.start();
    NotifyChannel::SetNotify(Strings::Constants::errorIcon, QStringLiteral("Ошибка получения данных пользователя."));
    QVERIFY(banner->isVisible());
    QCOMPARE(glyph->property("color").value<QColor>(), QColor("#ff6b6b"));
    QTRY_COMPARE(border->opacity(), 1.0);
    QVERIFY(QTest::qWaitFor([&] { return clock.elapsed() >= 2800; }, 3000));
    if (clock.elapsed() < 3000) { // a busy machine may have slept past the display time
        QVERIFY(banner->isVisible());
        QCOMPARE(border->opacity(), 1.0);
        QCOMPARE(border->y(), 0.0);
    }
    QTRY_VERIFY_WITH_TIMEOUT(collapsedAt >= 0, 10000);
    QVERIFY2(collapsedAt >= 3000, qPrintable(QString::number(collapsedAt)));
    QTRY_COMPARE(border->opacity(), 0.0);
    QTRY_COMPARE(border->y(), -border->height());

    NotifyChannel::SetNotify(Strings::Constants::infoIcon, QStringLiteral("Список сохраненных треков очищен!"));
    QVERIFY(banner->isVisible());
    QVERIFY(glyph->property("color").value<QColor>() != QColor("#ff6b6b"));
    VIEW_VERIFY_NO_WARNINGS();
}

// A frame's page made ahead of its navigation gets its view built in the background,
// hidden, its own content frame's prepared page with it; the navigation shows those very
// items, and a prepared page that is not navigated to takes its view with it.
void ShellViewTest::preparedShellViewIsBuiltAheadAndShown() {
    test::ViewHarness& views = *m_views;
    sandbox::Sandbox& service = *m_service;
    test::signInTo(service);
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
    VIEW_VERIFY_NO_WARNINGS();
}

QTEST_MAIN(ShellViewTest)
#include "tst_shell_view.moc"
