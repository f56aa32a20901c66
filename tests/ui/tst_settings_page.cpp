// The settings page: the version line, the window mode choice as stored and read back,
// clearing the saved tracks and the local folder, the sign-out, the Last.fm sign-out and
// the scrobbling switch as the player's timer sees it, and the way to the Last.fm
// sign-in page. The view is checked in the shell window against the sandbox.

#include "Pages/OtherPages/AuthPage.h"
#include "Pages/OtherPages/MainPage.h"
#include "Pages/OtherPages/Settings.h"
#include "SandboxSignIn.h"
#include "TestEnvironment.h"
#include "ViewHarness.h"
#include "ZandoleVersion.h"
#include "app/App.h"
#include "converters/ValueConverters.h"
#include "platform/ApplicationData.h"
#include "platform/MessageDialog.h"
#include "platform/Window.h"
#include "playback/MediaPlayerHelper.h"
#include "sandbox/Sandbox.h"
#include "service/Constants.h"
#include "service/Lists.h"
#include "service/NotifyChannel.h"
#include "service/UserData.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QQmlExpression>
#include <QtTest>

namespace Zandole::Helpers {
// Reaches the player's timer tick and its scrobble call without waiting for the timer.
struct MediaPlayerHelperTestAccess {
    static void tick() { MediaPlayerHelper::playTimer_Tick(); }
    static void setScrobbleCall(std::function<void()> call) { MediaPlayerHelper::scrobbleCall = std::move(call); }
};
} // namespace Zandole::Helpers

using namespace Zandole;
using Zandole::Helpers::MediaPlayerHelper;
using Zandole::Helpers::MediaPlayerHelperTestAccess;
using Zandole::Helpers::ScrobbleStatus;
using platform::ApplicationViewBoundsMode;
using SDK::Data::AudioTracks;

namespace {

platform::LocalSettings& settings() { return platform::ApplicationData::Current().LocalSettingsContainer(); }

void writeFile(const QString& path, const QByteArray& bytes = "x") {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

void signInLastFm(const QString& name, const QString& key, const QString& sig) {
    SDK::LastFmAcc account;
    account.setName(name);
    account.setKey(key);
    account.setSig(sig);
    account.setScrobble(true);
}

// Stands in for the Last.fm sign-in page: it writes an account into the settings page
// made last and goes back, as that page does after a callback.
class FakeLastFmSignIn : public platform::Page {
    Q_OBJECT

protected:
    void OnNavigatedTo(const platform::NavigationEventArgs&) override {
        Settings::rootFrame()->ViewModel()->setName(QStringLiteral("listener"));
        Settings::rootFrame()->ViewModel()->setKey(QStringLiteral("session"));
        QMetaObject::invokeMethod(this, [this] { Frame()->GoBack(); }, Qt::QueuedConnection);
    }
};

} // namespace

class SettingsPageTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void versionLine();
    void screenMode_data();
    void screenMode();
    void screenModeSwitchedOffAndReadBack();
    void clearSavedTracks();
    void signOut();
    void lastFmSignOut();
    void scrobbleSwitchHonouredByPlayer_data();
    void scrobbleSwitchHonouredByPlayer();
    void lastFmSignInPageFromItsRegistration();
    void view();

private:
    std::shared_ptr<Settings> showPage();

    std::unique_ptr<test::TestEnvironment> m_env;
    std::unique_ptr<platform::Frame> m_frame;
};

void SettingsPageTest::init() {
    m_env = std::make_unique<test::TestEnvironment>();
    settings().setBool(QStringLiteral("ReloadNotyfi"), true);
    platform::Window::Current().reset();
    m_frame = std::make_unique<platform::Frame>();
}

void SettingsPageTest::cleanup() {
    Settings::setLastFmAuthPage({});
    Data::Lists::LocalTracks().clear();
    Data::Lists::ActiveDownloads().clear();
    Data::Lists::PlayList().clear();
    platform::DialogHost::instance().dismissAll();
    m_frame.reset();
    platform::Window::Current().reset();
    QTest::qWait(0);
    m_env.reset();
}

std::shared_ptr<Settings> SettingsPageTest::showPage() {
    if (!m_frame->Navigate<Settings>())
        return {};
    return std::dynamic_pointer_cast<Settings>(m_frame->ContentPtr());
}

void SettingsPageTest::versionLine() {
    QCOMPARE(Settings::VersionText(1, 2, 3, 4), QStringLiteral("Zandole v1.2.3.4"));
    const auto page = showPage();
    QVERIFY(page);
    QCOMPARE(page->Verion.Text(),
             Settings::VersionText(Version::Major, Version::Minor, Version::Build, Version::Revision));
    QVERIFY(Settings::rootFrame() == page.get());
    // Every new page is the one the Last.fm sign-in writes into.
    const auto next = showPage();
    QVERIFY(Settings::rootFrame() == next.get());
}

void SettingsPageTest::screenMode_data() {
    QTest::addColumn<QVariant>("stored"); // invalid: absent
    QTest::addColumn<bool>("switchOn");
    QTest::addColumn<bool>("storedAfter");
    QTest::addColumn<int>("boundsMode");
    const int core = static_cast<int>(ApplicationViewBoundsMode::UseCoreWindow);
    // The window starts in the other mode than the switch, so a handler that runs shows.
    QTest::newRow("first use") << QVariant() << true << true << core;
    QTest::newRow("stored on") << QVariant(true) << true << true << core;
    // The switch starts off, so nothing changes it and nothing runs.
    QTest::newRow("stored off") << QVariant(false) << false << false << core;
    QTest::newRow("not a boolean") << QVariant(QStringLiteral("yes")) << true << true << core;
}

// Opening the page sets the switch after the stored value (on when there is none); a
// change of the switch stores the choice and sets the window's bounds mode.
void SettingsPageTest::screenMode() {
    QFETCH(QVariant, stored);
    QFETCH(bool, switchOn);
    QFETCH(bool, storedAfter);
    QFETCH(int, boundsMode);
    if (stored.typeId() == QMetaType::Bool)
        settings().setBool(Settings::screenModeSetting, stored.toBool());
    else if (stored.isValid())
        settings().setText(Settings::screenModeSetting, stored.toString());
    platform::Window::Current().SetDesiredBoundsMode(switchOn ? ApplicationViewBoundsMode::UseVisible
                                                              : ApplicationViewBoundsMode::UseCoreWindow);

    const auto page = showPage();
    QVERIFY(page);
    QCOMPARE(page->ScreenModeToggle.IsChecked(), switchOn);
    QCOMPARE(settings().boolValue(Settings::screenModeSetting), std::optional<bool>(storedAfter));
    QCOMPARE(static_cast<int>(platform::Window::Current().DesiredBoundsMode()), boundsMode);
}

void SettingsPageTest::screenModeSwitchedOffAndReadBack() {
    auto page = showPage();
    QVERIFY(page);
    page->setScreenModeOn(false);
    QCOMPARE(settings().boolValue(Settings::screenModeSetting), std::optional<bool>(false));
    QCOMPARE(platform::Window::Current().DesiredBoundsMode(), ApplicationViewBoundsMode::UseVisible);

    // The value is in the settings file, as start-up reads it.
    settings().reload();
    page = showPage();
    QVERIFY(page);
    QVERIFY(!page->ScreenModeToggle.IsChecked());
    page->setScreenModeOn(true);
    settings().reload();
    QCOMPARE(settings().boolValue(Settings::screenModeSetting), std::optional<bool>(true));
    QCOMPARE(platform::Window::Current().DesiredBoundsMode(), ApplicationViewBoundsMode::UseCoreWindow);
}

// Every file directly in the local folder goes; its subfolders, the downloaded music,
// the settings and the running downloads stay; the notice follows the last deletion.
void SettingsPageTest::clearSavedTracks() {
    const QString local = m_env->localFolder();
    const QStringList files{local + "/local.xml.xml", local + "/downloads.xml", local + "/Artist Name.jpg",
                            local + "/default.png", local + "/.hidden"};
    for (const QString& file : files)
        writeFile(file);
    const QString nested = local + "/images/kept.jpg";
    const QString music = m_env->musicFolder() + "/Zandole Cache/Song.mp3";
    writeFile(nested);
    writeFile(music);
    settings().setBool(QStringLiteral("scrobble"), true);
    Data::Lists::LocalTracks().assign({std::make_shared<AudioTracks>(), std::make_shared<AudioTracks>()});
    const auto running = std::make_shared<AudioTracks>();
    Data::Lists::ActiveDownloads().append(running);

    const auto page = showPage();
    QVERIFY(page);
    QSignalSpy notices(&NotifyChannel::NotifyContext(), &NotifyElement::NotifyTextChanged);
    QFuture<void> clearing = page->ClearLocalButton_Click();
    QVERIFY(Data::Lists::LocalTracks().isEmpty());
    QTRY_COMPARE(notices.count(), 1);
    QVERIFY(clearing.isFinished());
    QCOMPARE(NotifyChannel::NotifyContext().NotifyText(), platform::OptionalText(QStringLiteral("Список сохраненных треков очищен!")));
    QCOMPARE(NotifyChannel::NotifyContext().Glyph(), platform::OptionalText(Strings::Constants::infoIcon));
    for (const QString& file : files)
        QVERIFY2(!QFileInfo::exists(file), qPrintable(file));
    QVERIFY(QFileInfo::exists(nested));
    QVERIFY(QFileInfo::exists(music));
    QCOMPARE(settings().boolValue(QStringLiteral("scrobble")), std::optional<bool>(true));
    QCOMPARE(Data::Lists::ActiveDownloads().items(), QList{running});

    // An empty folder clears as well.
    page->ClearLocalButton_Click();
    QTRY_COMPARE(notices.count(), 2);
}

// The sign-out shows the sign-in form with no account stored; the player, the lists and
// the Last.fm account stay as they were.
void SettingsPageTest::signOut() {
    platform::Frame root;
    platform::Window::Current().setContent(&root);
    QVERIFY(root.Navigate<MainPage>());
    SDK::UserData::setAccessToken(QStringLiteral("token"));
    SDK::UserData::setUserId(QStringLiteral("42"));
    SDK::UserData::UserDataLocalSave();
    signInLastFm(QStringLiteral("listener"), QStringLiteral("session"), QStringLiteral("sig"));
    const auto saved = std::make_shared<AudioTracks>();
    const auto downloading = std::make_shared<AudioTracks>();
    const auto queued = std::make_shared<AudioTracks>();
    Data::Lists::LocalTracks().assign({saved});
    Data::Lists::ActiveDownloads().append(downloading);
    Data::Lists::PlayList().assign({queued});
    const platform::MediaPlaybackListPtr playlist = MediaPlayerHelper::playbackList();

    auto* shell = qobject_cast<MainPage*>(root.Content());
    QVERIFY(shell);
    QVERIFY(shell->ContentFrame.Navigate<Settings>());
    auto* page = qobject_cast<Settings*>(shell->ContentFrame.Content());
    QVERIFY(page);
    page->ExitButton_Click();

    QVERIFY(qobject_cast<AuthPage*>(root.Content()));
    QVERIFY(!SDK::UserData::accessToken());
    QVERIFY(!SDK::UserData::userId());
    SDK::UserData::UserDataLocalLoad();
    QVERIFY(!SDK::UserData::accessToken());
    QVERIFY(!SDK::UserData::userId());
    QCOMPARE(Data::Lists::LocalTracks().snapshot(), QList{saved});
    QCOMPARE(Data::Lists::ActiveDownloads().items(), QList{downloading});
    QCOMPARE(Data::Lists::PlayList().snapshot(), QList{queued});
    QCOMPARE(MediaPlayerHelper::playbackList(), playlist);
    SDK::LastFmAcc account;
    QCOMPARE(account.name(), QStringLiteral("listener"));
    QCOMPARE(account.key(), QStringLiteral("session"));
    QVERIFY(account.scrobble());
    QTest::qWait(0);
    platform::Window::Current().reset();
}

// The Last.fm sign-out empties key, then name, and stops scrobbling; the signature
// stays, and the panel turns to its signed-out state.
void SettingsPageTest::lastFmSignOut() {
    signInLastFm(QStringLiteral("listener"), QStringLiteral("session"), QStringLiteral("signature"));
    const auto page = showPage();
    QVERIFY(page);
    SDK::LastFmAcc* account = page->ViewModel();
    QVERIFY(account);
    QCOMPARE(account->name(), QStringLiteral("listener"));
    QCOMPARE(Converters::LastFmTrueConverter::Convert(account->name()).toInt(), int(platform::Visibility::Visible));

    QSignalSpy changes(account, &SDK::LastFmAcc::PropertyChanged);
    page->LastFmExit_Click();
    QCOMPARE(changes.count(), 3);
    QCOMPARE(changes.at(0).at(0).toString(), QStringLiteral("key"));
    QCOMPARE(changes.at(1).at(0).toString(), QStringLiteral("name"));
    QCOMPARE(changes.at(2).at(0).toString(), QStringLiteral("scrobble"));

    SDK::LastFmAcc stored;
    QCOMPARE(stored.key(), QString());
    QCOMPARE(stored.name(), QString());
    QVERIFY(!stored.scrobble());
    QCOMPARE(stored.sig(), QStringLiteral("signature"));
    QCOMPARE(Converters::LastFmFalseConverter::Convert(account->name()).toInt(), int(platform::Visibility::Visible));
    QCOMPARE(Converters::LastFmTrueConverter::Convert(account->name()).toInt(), int(platform::Visibility::Collapsed));
}

void SettingsPageTest::scrobbleSwitchHonouredByPlayer_data() {
    QTest::addColumn<bool>("switchOn");
    QTest::addColumn<bool>("signOut");
    QTest::addColumn<int>("scrobbles");
    QTest::newRow("switched on") << true << false << 1;
    QTest::newRow("switched off") << false << false << 0;
    QTest::newRow("signed out") << true << true << 0;
}

// The panel's switch is the account's scrobble value, which the player's timer reads
// for a track played past half its length.
void SettingsPageTest::scrobbleSwitchHonouredByPlayer() {
    QFETCH(bool, switchOn);
    QFETCH(bool, signOut);
    QFETCH(int, scrobbles);
    signInLastFm(QStringLiteral("listener"), QStringLiteral("session"), QStringLiteral("sig"));
    const auto page = showPage();
    QVERIFY(page);
    page->ViewModel()->setScrobble(switchOn);
    if (signOut)
        page->LastFmExit_Click();

    int made = 0;
    MediaPlayerHelperTestAccess::setScrobbleCall([&made] {
        ++made;
        MediaPlayerHelper::track().setScrobbled(ScrobbleStatus::Success);
    });
    MediaPlayerHelper::timelineFocusFlag = true;
    MediaPlayerHelper::track().setScrobbled(ScrobbleStatus::No);
    MediaPlayerHelper::track().setThumbMax(200);
    MediaPlayerHelper::track().setThumbValue(150);
    MediaPlayerHelperTestAccess::tick();
    MediaPlayerHelper::timelineFocusFlag = false;
    MediaPlayerHelperTestAccess::setScrobbleCall(nullptr);
    MediaPlayerHelper::track().setScrobbled(ScrobbleStatus::No);
    QCOMPARE(made, scrobbles);
}

// The Last.fm sign-in button opens the page registered for it in the settings page's
// frame; that page writes the account into the settings page made last and goes back,
// and the new settings page shows the account.
void SettingsPageTest::lastFmSignInPageFromItsRegistration() {
    auto page = showPage();
    QVERIFY(page);
    page->LastFmAuth_Click();
    QVERIFY(m_frame->Content() == page.get());

    Settings::setLastFmAuthPage(platform::PageType::of<FakeLastFmSignIn>());
    page->LastFmAuth_Click();
    QVERIFY(qobject_cast<FakeLastFmSignIn*>(m_frame->Content()));
    QTRY_VERIFY(qobject_cast<Settings*>(m_frame->Content()));
    page = std::dynamic_pointer_cast<Settings>(m_frame->ContentPtr());
    QVERIFY(Settings::rootFrame() == page.get());
    QCOMPARE(page->ViewModel()->name(), QStringLiteral("listener"));
    QCOMPARE(page->ViewModel()->key(), QStringLiteral("session"));
}

// The page in the shell window: the version, the switch and the signed-in Last.fm
// panel; the scrobbling switch and the sign-out work from the view; no QML warning.
void SettingsPageTest::view() {
    sandbox::Sandbox service;
    test::signInTo(service);
    SDK::UserData::UserDataLocalSave();
    signInLastFm(service.lastFmUserName(), service.lastFmSessionKey(), QStringLiteral("sig"));
    settings().setBool(QStringLiteral("scrobble"), false);

    App app;
    test::ViewHarness views;
    MainPage* shell = test::launchShell(app, views);
    QVERIFY(shell);
    QTRY_COMPARE(views.textOf("UserName").isEmpty(), false);
    shell->SettingsButton_Click();
    QTRY_VERIFY(qobject_cast<Settings*>(shell->ContentFrame.Content()));
    views.settle(300);

    QCOMPARE(views.textOf("TitlePage"), QStringLiteral("НАСТРОЙКИ"));
    QCOMPARE(views.textOf("Verion"),
             Settings::VersionText(Version::Major, Version::Minor, Version::Build, Version::Revision));
    QVERIFY(views.find("ScreenModeToggle")->property("checked").toBool());
    QVERIFY(views.find("LastFmName")->isVisible());
    QCOMPARE(views.textOf("LastFmName"), QStringLiteral("Аккаунт: ") + service.lastFmUserName());
    QVERIFY(!views.find("LastFmAuth")->isVisible());
    QVERIFY(!views.find("LastFmSignedOut")->isVisible());
    views.screenshot(QStringLiteral("settings_page"));

    // What the view can read of the account: the name, but not the session key or the
    // signature, which are secrets.
    auto* page = qobject_cast<Settings*>(shell->ContentFrame.Content());
    const auto read = [&](const QString& expression) {
        QQmlExpression reading(views.engine().rootContext(), page, expression);
        return reading.evaluate();
    };
    QCOMPARE(read(QStringLiteral("ViewModel.name")).toString(), service.lastFmUserName());
    QVERIFY(!read(QStringLiteral("ViewModel.key")).isValid());
    QVERIFY(!read(QStringLiteral("ViewModel.sig")).isValid());

    QQuickItem* scrobble = views.find("LastFmScrobble");
    QTest::mouseClick(views.window(), Qt::LeftButton, {},
                      scrobble->mapToScene(QPointF(24, scrobble->height() / 2)).toPoint());
    QTRY_COMPARE(settings().boolValue(QStringLiteral("scrobble")), std::optional<bool>(true));
    QVERIFY(scrobble->property("checked").toBool());

    QQuickItem* exit = views.find("LastFmExit");
    QTest::mouseClick(views.window(), Qt::LeftButton, {},
                      exit->mapToScene(QPointF(exit->width() / 2, exit->height() / 2)).toPoint());
    QTRY_VERIFY(views.find("LastFmAuth")->isVisible());
    QVERIFY(views.find("LastFmSignedOut")->isVisible());
    QVERIFY(!views.find("LastFmName")->isVisible());
    QCOMPARE(settings().boolValue(QStringLiteral("scrobble")), std::optional<bool>(false));

    QSignalSpy notices(&NotifyChannel::NotifyContext(), &NotifyElement::NotifyTextChanged);
    QQuickItem* clear = views.find("ClearLocalButton");
    QTest::mouseClick(views.window(), Qt::LeftButton, {},
                      clear->mapToScene(QPointF(clear->width() / 2, clear->height() / 2)).toPoint());
    QTRY_COMPARE(notices.count(), 1);
    QCOMPARE(NotifyChannel::NotifyContext().NotifyText(), platform::OptionalText(QStringLiteral("Список сохраненных треков очищен!")));
    views.settle();
    VIEW_VERIFY_NO_WARNINGS();
}

QTEST_MAIN(SettingsPageTest)
#include "tst_settings_page.moc"
