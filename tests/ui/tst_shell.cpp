// Start-up, suspension, memory relief, the shell's menu, pane, search, back request,
// user data, sign-out and playlist release, and the banner's timeline, without a window.

#include "Controls/Notify.h"
#include "Pages/AudioPages/MyAudioPage.h"
#include "Pages/AudioPages/SearchAudio.h"
#include "Pages/OtherPages/AuthPage.h"
#include "Pages/OtherPages/GroupsPage.h"
#include "Pages/OtherPages/MainPage.h"
#include "Pages/PlayerPage.h"
#include "PromptingVault.h"
#include "SandboxSignIn.h"
#include "TestEnvironment.h"
#include "app/App.h"
#include "app/ApplicationResources.h"
#include "platform/ApplicationData.h"
#include "platform/MessageDialog.h"
#include "platform/PasswordVault.h"
#include "platform/TileUpdateManager.h"
#include "platform/Window.h"
#include "playback/MediaPlayerHelper.h"
#include "playback/ShellSeams.h"
#include "sandbox/Sandbox.h"
#include "service/Lists.h"
#include "service/NotifyChannel.h"
#include "service/UserData.h"
#include "service/XmlSerializeHelper.h"

#include <QtTest>
#include <atomic>
#include <thread>
#include <vector>

using namespace Zandole;

namespace {

// The in-memory token and user id stay set after the save. A case that wants them read back from
// storage must clear them first, as startupRoutes does.
void storeAccount(const QString& token, const QString& user) {
    SDK::UserData::setAccessToken(token);
    SDK::UserData::setUserId(user);
    SDK::UserData::UserDataLocalSave();
}

// A file that cannot be opened reads as empty, so a "does not contain" check passes on a missing
// file. Pair it with a check for something that must be there, as suspensionWritesEmptyLists does
// with the root elements.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The shell as start-up shows it: the root frame navigated to MainPage.
MainPage* openShell() {
    // Emptying the window first lets one case open the shell more than once, with a new frame and
    // an empty history each time.
    platform::Window::Current().reset();
    // App::Current() is passed here, so the App that init creates has to exist before this is
    // called.
    auto* frame = new platform::Frame(App::Current());
    platform::Window::Current().setContent(frame);
    frame->Navigate<MainPage>();
    // The cast gives null when the frame ends up on another page, so check the result where a
    // wrong page would otherwise show up as a crash.
    return qobject_cast<MainPage*>(frame->Content());
}

} // namespace

// Qt Test runs the private slots in the order declared, and a slot named X_data supplies the rows
// for X. The window, settings, account and lists are process-wide, so init and cleanup run around
// each row and put them back to a known state.
class ShellTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startupRoutes_data();
    void startupRoutes();
    void screenMode_data();
    void screenMode();
    void startupWithSettingsOfAnotherType();
    void suspensionWritesEmptyLists();
    void suspensionSkipsAfterFailure();
    void endOfRunWaitsForTheAccount_data();
    void endOfRunWaitsForTheAccount();
    void memoryRelief_data();
    void memoryRelief();
    void leavingBackgroundWithoutContentShowsShell();
    void pageWithoutViewEndsTheApplication();

    void menuTable();
    void paneRule_data();
    void paneRule();
    void paneOpenerSwipe_data();
    void paneOpenerSwipe();
    void headerBindings();
    void backRequest();
    void onlyTheCurrentShellAnswersBack();
    void searchBox();
    void userDataFailurePostsOneNotice();
    void userDataFills();
    void reloadDialogShownOnceAndSignOut();
    void unloadedReleasesOpenedSourcesOnly();
    void unloadedOnEmptyList();
    void signOutWhileThePlayerPosts();
    void dispatcherGoesWhileThreadsPost();

    void bannerTimeline_data();
    void bannerTimeline();

private:
    // Declared before m_app so that, by C++ member order, the App is destroyed first even if
    // cleanup did not run. Cleanup keeps the same order by resetting m_app ahead of it.
    std::unique_ptr<test::TestEnvironment> m_environment;
    std::unique_ptr<App> m_app;
};

// The order matters: the environment supplies the path for the tile file, and the account and
// lists are emptied before the App is built, so the App starts from a state with nothing left by
// the previous case.
void ShellTest::init() {
    m_environment = std::make_unique<test::TestEnvironment>();
    qputenv("ZANDOLE_TILE_FILE", (m_environment->path() + "/tile.xml").toUtf8());
    SDK::UserData::UserDataLocalClear();
    platform::Window::Current().reset();
    // A fixed width keeps the layout the same from case to case; paneRule, which depends on the
    // width, sets its own.
    platform::Window::Current().setBoundsWidth(1280);
    Data::Lists::LocalTracks().clear();
    Data::Lists::ActiveDownloads().clear();
    m_app = std::make_unique<App>();
}

void ShellTest::cleanup() {
    // Replies still on their way to shells of this case land now, not in the next case.
    QThreadPool::globalInstance()->waitForDone();
    // Waiting for the pool only ends the jobs. Their results come back as queued events, which
    // have to be delivered while the App and the window are still there.
    QCoreApplication::processEvents();
    platform::DialogHost::instance().dismissAll();
    platform::Window::Current().reset();
    m_app.reset();
    QTest::qWait(1); // deferred deletes of the pages
    // A plain processEvents call does not run deleteLater requests made at this loop level, so the
    // deferred deletes are sent explicitly. Pages that survived would otherwise be destroyed
    // during a later case.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    qunsetenv("ZANDOLE_TILE_FILE");
    m_environment.reset();
}

void ShellTest::startupRoutes_data() {
    QTest::addColumn<bool>("stored");
    QTest::newRow("no account") << false;
    QTest::newRow("stored account") << true;
}

// Both rows begin on the sign-in page. With a stored account the page then moves on to the shell
// by itself, which is the second navigation; without one it stays where it is.
void ShellTest::startupRoutes() {
    QFETCH(bool, stored);
    if (stored)
        storeAccount("t", "42");
    // Only the in-memory copy is dropped here. What storeAccount saved remains, so in the "stored
    // account" row start-up has to find the account in storage.
    SDK::UserData::setAccessToken(std::nullopt);
    SDK::UserData::setUserId(std::nullopt);

    // The navigations of the frame start-up makes, from the first one on.
    QList<platform::NavigationEventArgs> navigations;
    // Starts as an empty connection. Disconnecting an empty one does nothing, so the handler below
    // needs no special case for the first frame.
    QMetaObject::Connection navigated;
    // The frame is hooked when it becomes the window's content. Its first navigation is recorded
    // only if start-up sets the content before it navigates, so swapping those two steps would
    // make the count below fail.
    const QMetaObject::Connection content =
        connect(&platform::Window::Current(), &platform::Window::contentChanged, this, [&] {
            disconnect(navigated);
            if (platform::Frame* shown = platform::Window::Current().Content())
                navigated = connect(shown, &platform::Frame::Navigated, this,
                                    [&](const platform::NavigationEventArgs& e) { navigations.append(e); });
        });
    // The handlers hold references to locals, and the QVERIFY and QCOMPARE macros return early on
    // failure. The guard unhooks them on that path too, so the window reset in cleanup cannot call
    // into a finished function.
    const auto unhook = qScopeGuard([&] {
        disconnect(content);
        disconnect(navigated);
    });
    m_app->OnLaunched(QStringLiteral("launch args"));
    platform::Frame* frame = platform::Window::Current().Content();
    QVERIFY(frame);
    QVERIFY(qobject_cast<AuthPage*>(frame->Content()));
    // The sign-in page, opened with the launch arguments only when no account is stored.
    QCOMPARE(navigations.size(), 1);
    QCOMPARE(navigations.first().SourcePageType, QStringLiteral("Zandole::AuthPage"));
    QCOMPARE(navigations.first().NavigationMode, platform::NavigationMode::New);
    if (stored)
        QVERIFY(!navigations.first().Parameter.isValid());
    else
        QCOMPARE(navigations.first().Parameter, QVariant(QStringLiteral("launch args")));
    QVERIFY(platform::Window::Current().isActivated());
    QCOMPARE(platform::Window::Current().minimumWidth(), 350.0);
    QCOMPARE(platform::Window::Current().minimumHeight(), 300.0);
    QVERIFY(m_app->clrTest);
    QCOMPARE(platform::Window::Current().backgroundColor(), QColor(Qt::black));
    QCOMPARE(platform::Window::Current().foregroundColor(), QColor(Qt::white));

    // The stored account is read asynchronously, so the move to the shell is polled for while the
    // event loop runs.
    if (stored) {
        QTRY_VERIFY(qobject_cast<MainPage*>(frame->Content()));
        QCOMPARE(navigations.size(), 2);
    } else {
        // Something that must not happen cannot be polled for, so the event loop gets 400 ms in
        // which a wrong navigation could show itself.
        QTest::qWait(400);
        QVERIFY(qobject_cast<AuthPage*>(frame->Content()));
        QCOMPARE(navigations.size(), 1);
    }
}

// A page whose view cannot be made ends the process with the navigation failure's message
// (in a child process: the end is final).
void ShellTest::pageWithoutViewEndsTheApplication() {
    // VIEW_FAILURE_CHILD is a path set by the build. Running the program separately lets this case
    // observe an abnormal end without ending the test run.
    QProcess child;
    child.start(QStringLiteral(VIEW_FAILURE_CHILD));
    QVERIFY(child.waitForFinished(60000));
    // An ordinary exit, even with an error code, does not pass: the child has to end abnormally.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    const QStringList lines = QString::fromUtf8(child.readAllStandardError()).split('\n');
    // The list's contains compares whole lines, so other diagnostics may surround the message but
    // its own text must match exactly. On failure the child's entire error output is printed.
    QVERIFY2(lines.contains(QStringLiteral("Failed to load Page Probe.ViewlessPage")),
             qPrintable(lines.join('\n')));
}

void ShellTest::screenMode_data() {
    QTest::addColumn<QString>("stored"); // "", "true", "false" or a text
    QTest::addColumn<bool>("coreWindow");
    // A null QString means the setting is not written at all. An empty but non-null one would be
    // stored as text, which is a different situation.
    QTest::newRow("absent") << QString() << true;
    QTest::newRow("true") << "true" << true;
    QTest::newRow("false") << "false" << false;
    QTest::newRow("not a boolean") << "yes" << true;
}

// Only a stored boolean false selects UseVisible. An absent setting and the text "yes" both give
// UseCoreWindow, the same result as true.
void ShellTest::screenMode() {
    QFETCH(QString, stored);
    QFETCH(bool, coreWindow);
    auto& settings = platform::ApplicationData::Current().LocalSettingsContainer();
    // The words true and false are stored as real booleans; other text goes in as a string, so
    // that "yes" exercises a value of the wrong type.
    if (stored == "true" || stored == "false")
        settings.setBool("ScreenMode", stored == "true");
    else if (!stored.isNull())
        settings.setText("ScreenMode", stored);
    m_app->OnLaunched(QString());
    QCOMPARE(platform::Window::Current().DesiredBoundsMode(),
             coreWindow ? platform::ApplicationViewBoundsMode::UseCoreWindow
                        : platform::ApplicationViewBoundsMode::UseVisible);
}

// Every key of the settings file holds a value of another type: start-up goes on as with
// nothing stored, and says so for each key it reads.
void ShellTest::startupWithSettingsOfAnotherType() {
    const QString path = platform::ApplicationData::Current().LocalSettingsContainer().filePath();
    {
        // The settings folder may not exist yet, and QFile does not create missing folders. The
        // inner block closes the file, and so flushes it, before the reload below.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"userid": 5, "token": 5, "last_name": 5, "last_key": [5], "api_sig": false,
                       "scrobble": "on", "ScreenMode": "yes"})");
    }
    // The file was written behind the container's back, so the container must read it again before
    // start-up asks for values.
    platform::ApplicationData::Current().LocalSettingsContainer().reload();
    // Without a "userid" of its own type no account is stored, and the token (nor its
    // older setting) is not read; the Last.fm key is, and looks at its older setting.
    for (const char* key : {"userid", "last_key", "ScreenMode"})
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QString("the setting \"%1\" holds a value of "
                                                              "another type and reads as not stored")
                                                          .arg(key)));
    // The messages announced above are expectations as well as filters: Qt Test fails the case if
    // one of them does not arrive. They must be registered before the launch that emits them.
    m_app->OnLaunched(QStringLiteral("launch args"));
    QCOMPARE(platform::Window::Current().DesiredBoundsMode(), platform::ApplicationViewBoundsMode::UseCoreWindow);
    platform::Frame* frame = platform::Window::Current().Content();
    QVERIFY(frame);
    QVERIFY(qobject_cast<AuthPage*>(frame->Content()));
    // The load runs asynchronously, so IsStored is checked only once it has finished; earlier, a
    // negative answer would prove nothing.
    QTRY_VERIFY(SDK::UserData::AccountLoad().isFinished());
    QVERIFY(!SDK::UserData::IsStored());
    QTest::qWait(400);
    QVERIFY(qobject_cast<AuthPage*>(frame->Content())); // the sign-in form, no shell
}

void ShellTest::suspensionWritesEmptyLists() {
    // The tile is created first and its presence confirmed, so that its absence after the
    // suspension shows it was removed and not that it was never there.
    platform::TileUpdateManager::CreateTileUpdaterForApplication().Update("<tile/>");
    QVERIFY(QFile::exists(platform::TileUpdater::FilePath()));
    QFuture<void> done = platform::ApplicationLifetime::instance().Suspend();
    QTRY_VERIFY(done.isFinished());
    const QString local = platform::ApplicationData::Current().LocalFolder();
    const QByteArray saved = readFile(local + "/local.xml.xml");
    const QByteArray downloads = readFile(local + "/downloads.xml");
    // An empty list still has to produce a file with its root element, so start-up can tell an
    // empty list from no saved list.
    QVERIFY2(saved.contains("<AudioTracks"), saved.constData());
    QVERIFY(!saved.contains("<item"));
    QVERIFY2(downloads.contains("<ArrayOfAudioTracks"), downloads.constData());
    // The root "<ArrayOfAudioTracks" cannot match "<AudioTracks>", because "ArrayOf" follows the
    // bracket. The check therefore finds track elements only.
    QVERIFY(!downloads.contains("<AudioTracks>"));
    QVERIFY(!QFile::exists(platform::TileUpdater::FilePath()));
}

void ShellTest::endOfRunWaitsForTheAccount_data() {
    QTest::addColumn<int>("answerAfterMs"); // when the keyring answers; -1: never
    QTest::newRow("answered in time") << 200;
    QTest::newRow("prompt nobody answers") << -1;
}

// The end of the run (a quit, the session's end) writes both lists and waits for the
// account just saved: its "userid" follows the keyring's answer. A keyring that does
// not answer holds it only for the bound, and then gives no account.
void ShellTest::endOfRunWaitsForTheAccount() {
    QFETCH(int, answerAfterMs);
    auto vault = std::make_shared<test::PromptingVault>();
    // The vault is put in place before the save below, so the save meets a keyring that holds back
    // its answer until answer() is called.
    platform::PasswordVault::SetCurrent(vault);
    SDK::UserData::setAccessToken(QString("t"));
    SDK::UserData::setUserId(QString("42"));
    SDK::UserData::UserDataLocalSave();
    // The timer can fire only while an event loop runs, so the 200 ms row passes only if the
    // ending keeps processing events as it waits. The lambda's shared pointer keeps the vault
    // alive until then.
    if (answerAfterMs >= 0)
        QTimer::singleShot(answerAfterMs, this, [vault] { vault->answer(true); });
    QElapsedTimer ending;
    ending.start();
    const bool finished = platform::ApplicationLifetime::instance().SuspendAndFinish(
        std::chrono::seconds(30), std::chrono::milliseconds(1000), QEventLoop::ExcludeUserInputEvents);
    // An answer at 200 ms falls inside the 1000 ms bound and the ending reports success. With no
    // answer it has to give up and report false.
    QCOMPARE(finished, answerAfterMs >= 0);
    // The wide 10 s limit tolerates a slow machine yet still shows that an unanswered prompt does
    // not hold the ending for 30 s.
    QVERIFY2(ending.elapsed() < 10000, qPrintable(QString::number(ending.elapsed())));
    const QString local = platform::ApplicationData::Current().LocalFolder();
    // Both files must exist in both rows: a silent keyring may cost the account but not the lists.
    QVERIFY(QFile::exists(local + "/local.xml.xml") && QFile::exists(local + "/downloads.xml"));
    auto& settings = platform::ApplicationData::Current().LocalSettingsContainer();
    // Reading the file again makes the next check look at what reached the disk and not at a value
    // held in memory.
    settings.reload();
    QCOMPARE(settings.textValue("userid"), answerAfterMs >= 0 ? platform::OptionalText("42") : std::nullopt);
    // In the row without an answer a request is still open in the vault; it is dropped here before
    // the case ends.
    vault->AbandonPending();
}

void ShellTest::suspensionSkipsAfterFailure() {
    // The local folder is a plain file: the saved-tracks file cannot be created.
    const QString local = platform::ApplicationData::Current().LocalFolder();
    QDir().mkpath(QFileInfo(local).path());
    // The folder has to go before a plain file can take its name. With a file there, nothing can
    // be created beneath that path.
    QDir(local).removeRecursively();
    QFile blocker(local);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    platform::TileUpdateManager::CreateTileUpdaterForApplication().Update("<tile/>");

    QFuture<void> done = platform::ApplicationLifetime::instance().Suspend();
    QTRY_VERIFY(done.isFinished());
    // The future finishes even though the write failed, so completion alone does not tell success.
    // The remaining tile shows that the steps after the failed write were skipped.
    QVERIFY(QFile::exists(platform::TileUpdater::FilePath())); // tile left as it was
}

// In the first two rows usage is 1, so the limit alone causes the release. The two 5 GB rows
// differ only in usage: 4 of 5 GB (80 %) releases, 3 of 5 GB (60 %) does not. The last row repeats
// the first one's numbers in the foreground.
void ShellTest::memoryRelief_data() {
    QTest::addColumn<bool>("background");
    QTest::addColumn<quint64>("newLimit");
    QTest::addColumn<quint64>("usage");
    QTest::addColumn<bool>("released");
    QTest::newRow("limit 800 MB in background") << true << quint64(800'000'000) << quint64(1) << true;
    QTest::newRow("limit 1 GB exactly") << true << quint64(1'000'000'000) << quint64(1) << true;
    QTest::newRow("5 GB limit, 4 GB used") << true << quint64(5'000'000'000) << quint64(4'000'000'000) << true;
    QTest::newRow("5 GB limit, 3 GB used") << true << quint64(5'000'000'000) << quint64(3'000'000'000) << false;
    QTest::newRow("foreground") << false << quint64(800'000'000) << quint64(1) << false;
}

void ShellTest::memoryRelief() {
    QFETCH(bool, background);
    QFETCH(quint64, newLimit);
    QFETCH(quint64, usage);
    QFETCH(bool, released);
    platform::ApplicationLifetime::instance().setInBackground(background);
    QCOMPARE(m_app->_isInBackgroundMode.load(), background);
    // Fixed readers replace the real memory figures, so the result does not depend on the machine.
    // They are process-wide and are removed again before the case ends.
    platform::MemoryManager::setReadersForTesting([usage] { return usage; }, [newLimit] { return newLimit; });
    // Raised on another thread, as the monitor does.
    std::thread([&] { m_app->MemoryManager_AppMemoryUsageLimitChanging({newLimit * 2, newLimit}); }).join();
    // The thread has been joined, so the count already includes its work. The old limit passed is
    // twice the new one, which makes the event a lowering.
    QCOMPARE(m_app->memoryReliefCount(), released ? 1 : 0);

    // High use: released only in the background.
    platform::MemoryManager::setReadersForTesting([] { return quint64(95); }, [] { return quint64(100); });
    m_app->MemoryManager_AppMemoryUsageIncreased();
    // The count adds up over both events. The 800 MB background row goes from 1 to 2, the row with
    // 3 GB used from 0 to 1, and the foreground row stays at 0.
    QCOMPARE(m_app->memoryReliefCount(), (released ? 1 : 0) + (background ? 1 : 0));
    platform::MemoryManager::setReadersForTesting(nullptr, nullptr);
    // The background state belongs to the process and must not carry over. Leaving the background
    // without content opens a shell, which cleanup takes down.
    platform::ApplicationLifetime::instance().setInBackground(false);
}

// OnLaunched is not called, so the window has no content. Coming back to the foreground must then
// build the frame and go straight to the shell, not to the sign-in page.
void ShellTest::leavingBackgroundWithoutContentShowsShell() {
    platform::ApplicationLifetime::instance().setInBackground(true);
    platform::ApplicationLifetime::instance().setInBackground(false);
    platform::Frame* frame = platform::Window::Current().Content();
    QVERIFY(frame);
    QVERIFY(qobject_cast<MainPage*>(frame->Content()));
    QVERIFY(!frame->Language.isEmpty());
}

void ShellTest::menuTable() {
    MainPage* shell = openShell();
    QVERIFY(shell);
    QCOMPARE(MainPage::rootMainPage(), shell);
    const QStringList titles{"Мои аудиозаписи", "Сохраненные", "Рекомендуемые", "Популярные",
                             "Друзья", "Группы", "Сейчас играет"};
    const QList<char16_t> icons{0xE189, 0xE896, 0xE1CE, 0xE19F, 0xE13D, 0xE125, 0xE142};
    const QStringList types{"Zandole::MyAudioPage", "Zandole::SavedPage", "Zandole::RecomendedPage",
                            "Zandole::PopularPage", "Zandole::FriendsPage", "Zandole::GroupsPage",
                            "Zandole::PlayerPage"};
    // Checked before the loop, which indexes up to 6 and would run past the end of a shorter list.
    QCOMPARE(shell->splitItemsTopList.size(), size_t(7));
    for (int i = 0; i < 7; ++i) {
        // The position is part of the contract: other cases click entry 5 for the groups page.
        // Inserting or moving an entry changes what those indices mean.
        QCOMPARE(shell->splitItemsTopList[i]->title, titles[i]);
        QCOMPARE(shell->splitItemsTopList[i]->icon, QString(QChar(icons[i])));
        QCOMPARE(shell->splitItemsTopList[i]->classType.name(), types[i]);
        QCOMPARE(shell->splitItemsTopList[i]->numDownloads, 0);
    }
    QCOMPARE(shell->SplitViewTopList.ItemsSource().toList().size(), 7);
    QVERIFY(qobject_cast<MyAudioPage*>(shell->ContentFrame.Content()));
    QVERIFY(platform::SystemNavigationManager::GetForCurrentView().backButtonVisible());
}

// Qt Test calls this before init, so no App exists yet and the rows may use only what does without
// one. Reading the threshold from the resources keeps the rows right if its value changes.
void ShellTest::paneRule_data() {
    QTest::addColumn<double>("width");
    QTest::addColumn<bool>("paneOpen");
    const double big = ApplicationResources::instance().bigWindowSize();
    QTest::newRow("narrower") << big - 1 << false;
    QTest::newRow("exactly as wide") << big << true;
    QTest::newRow("wider") << big + 1 << true;
}

void ShellTest::paneRule() {
    QFETCH(double, width);
    QFETCH(bool, paneOpen);
    MainPage* shell = openShell();
    platform::Window::Current().setBoundsWidth(width);
    // The pane is opened again before each action, because the previous one closes it in the
    // narrow row. Otherwise the later checks would pass without testing anything.
    shell->MainSplitView.setIsPaneOpen(true);
    shell->SplitViewTopList_ItemClick(5);
    QCOMPARE(shell->MainSplitView.IsPaneOpen(), paneOpen);
    QVERIFY(qobject_cast<GroupsPage*>(shell->ContentFrame.Content()));

    shell->MainSplitView.setIsPaneOpen(true);
    shell->SettingsButton_Click();
    QCOMPARE(shell->MainSplitView.IsPaneOpen(), paneOpen);
    QCOMPARE(shell->ViewModel.Title(), std::optional<QString>("НАСТРОЙКИ"));
    // Settings is not an entry of the top list, so opening it must clear the selection and not
    // leave the groups entry marked.
    QCOMPARE(shell->SplitViewTopList.SelectedIndex(), -1);

    shell->MainSplitView.setIsPaneOpen(true);
    shell->DownloadsListView_ItemClick();
    QCOMPARE(shell->MainSplitView.IsPaneOpen(), paneOpen);
    QCOMPARE(shell->ContentFrame.CurrentSourcePageType().name(), QStringLiteral("Zandole::DownloadsPage"));
}

// The limit is exclusive: a swipe of exactly 50 leaves the pane closed and 51 opens it.
void ShellTest::paneOpenerSwipe_data() {
    QTest::addColumn<double>("translation");
    QTest::addColumn<bool>("opens");
    QTest::newRow("50") << 50.0 << false;
    QTest::newRow("51") << 51.0 << true;
    QTest::newRow("to the left") << -200.0 << false;
}

void ShellTest::paneOpenerSwipe() {
    QFETCH(double, translation);
    QFETCH(bool, opens);
    MainPage* shell = openShell();
    shell->MainSplitView.setIsPaneOpen(false);
    shell->SplitViewOpener_ManipulationCompleted(translation);
    QCOMPARE(shell->MainSplitView.IsPaneOpen(), opens);
    shell->MainSplitView.setIsPaneOpen(true);
    // With the sign reversed, the rows try -50, -51 and +200 on an open pane, so swipes in both
    // directions are covered.
    shell->SplitViewOpener_ManipulationCompleted(-translation);
    QVERIFY(shell->MainSplitView.IsPaneOpen()); // a swipe never closes it
    shell->SplitViewControlButton();
    QVERIFY(!shell->MainSplitView.IsPaneOpen());
}

void ShellTest::headerBindings() {
    MainPage* shell = openShell();
    // The view-model side is driven first: one call has to update both the header text and the
    // selected menu entry.
    shell->ViewModel.GetSelected(4, "ДРУЗЬЯ");
    QCOMPARE(shell->TitlePage.Text(), QStringLiteral("ДРУЗЬЯ"));
    QCOMPARE(shell->SplitViewTopList.SelectedIndex(), 4);
    shell->ViewModel.GetSelected(-1, "ЗАГРУЗКИ");
    QCOMPARE(shell->SplitViewTopList.SelectedIndex(), -1);
    // Code that writes the header text reaches the view-model.
    QSignalSpy titles(&shell->ViewModel, &ViewModels::MainPageViewModel::PropertyChanged);
    shell->TitlePage.setText("\"a b\"");
    QCOMPARE(shell->ViewModel.Title(), std::optional<QString>("\"a b\""));
    QCOMPARE(titles.count(), 1); // the exchange stops at the equal value
    // A selection in the menu reaches Num and clears the downloads entry.
    shell->DownloadsListView.setSelectedIndex(0);
    // The downloads entry was selected just above so that its return to -1 is a visible change.
    shell->SplitViewTopList.setSelectedIndex(6);
    QCOMPARE(shell->ViewModel.Num(), 6);
    QCOMPARE(shell->DownloadsListView.SelectedIndex(), -1);
}

void ShellTest::backRequest() {
    MainPage* shell = openShell();
    auto& navigation = platform::SystemNavigationManager::GetForCurrentView();
    QVERIFY(!navigation.requestBack()); // own audio page right after start: unhandled
    shell->SplitViewTopList_ItemClick(5);
    QVERIFY(qobject_cast<GroupsPage*>(shell->ContentFrame.Content()));
    // requestBack returns whether a handler dealt with the request. True here goes with a step
    // back to the page before; once that history is used up, the next request is left unhandled.
    QVERIFY(navigation.requestBack());
    QVERIFY(qobject_cast<MyAudioPage*>(shell->ContentFrame.Content()));
    QVERIFY(!navigation.requestBack());
}

void ShellTest::onlyTheCurrentShellAnswersBack() {
    MainPage* first = openShell();
    // This gives the first shell a page to go back to. The new shell has none, so a true answer to
    // the last request could only come from the old shell.
    first->SplitViewTopList_ItemClick(5);
    platform::Frame* root = platform::Window::Current().Content();
    root->Navigate<AuthPage>(); // the sign-out
    root->Navigate<MainPage>(); // a new sign-in
    auto* second = qobject_cast<MainPage*>(root->Content());
    QVERIFY(second && second != first);
    QVERIFY(!platform::SystemNavigationManager::GetForCurrentView().requestBack());
}

void ShellTest::searchBox() {
    MainPage* shell = openShell();
    // No window is shown that could hold keyboard focus, so the request for focus is observed as a
    // signal.
    QSignalSpy focus(shell, &MainPage::searchBoxFocusRequested);
    shell->ShowSearchButton_Click();
    QVERIFY(shell->HeaderSearchBox.IsEnabled());
    QCOMPARE(shell->HeaderSearchBox.Opacity(), 1.0);
    QVERIFY(!shell->ShowSearchButton.isVisible());
    QVERIFY(!shell->TitlePage.isVisible());
    QCOMPARE(focus.count(), 1);

    shell->HeaderSearchBox_QuerySubmitted(QString()); // nothing happens, the box stays
    QVERIFY(shell->HeaderSearchBox.IsEnabled());
    QVERIFY(qobject_cast<MyAudioPage*>(shell->ContentFrame.Content()));

    QVariant parameter;
    connect(&shell->ContentFrame, &platform::Frame::Navigated, this,
            [&](const platform::NavigationEventArgs& e) { parameter = e.Parameter; });
    // The raw query travels as the navigation parameter, while the header shows it in quotation
    // marks. Mixing the two up would search for the quotation marks as well.
    shell->HeaderSearchBox_QuerySubmitted("a b");
    QVERIFY(qobject_cast<SearchAudio*>(shell->ContentFrame.Content()));
    QCOMPARE(parameter.toString(), QStringLiteral("a b"));
    QCOMPARE(shell->TitlePage.Text(), QStringLiteral("\"a b\""));
    QVERIFY(!shell->HeaderSearchBox.IsEnabled());
    QCOMPARE(shell->HeaderSearchBox.Opacity(), 0.0);
    QVERIFY(shell->ShowSearchButton.isVisible());
    QVERIFY(shell->TitlePage.isVisible());

    shell->ShowSearchButton_Click();
    // Losing focus restores the header without a search, so the box cannot stay open over the
    // title.
    shell->HeaderSearchBox_LostFocus();
    QVERIFY(!shell->HeaderSearchBox.IsEnabled());
    QVERIFY(shell->TitlePage.isVisible());
}

void ShellTest::userDataFailurePostsOneNotice() {
    sandbox::Sandbox service;
    platform::Configuration::SetCurrent(service.configuration());
    // The sandbox service did not issue this token, so the request for the user's data fails while
    // the service itself can be reached.
    SDK::UserData::setAccessToken("not a token");
    SDK::UserData::setUserId(service.userId());
    QStringList glyphs;
    // The notice context outlives the case and the handler writes to a local list, hence the
    // explicit disconnect below.
    auto connection = connect(&NotifyChannel::NotifyContext(), &NotifyElement::GlyphChanged, this,
                              [&] { glyphs.append(*NotifyChannel::NotifyContext().Glyph()); });
    MainPage* shell = openShell();
    QTRY_COMPARE(glyphs.size(), 1);
    // The first notice has been seen; the extra 100 ms give a second one time to arrive and fail
    // the comparison.
    QTest::qWait(100);
    disconnect(connection);
    QCOMPARE(glyphs, QStringList{QString(QChar(0xEA39))});
    QCOMPARE(*NotifyChannel::NotifyContext().NotifyText(), QStringLiteral("Ошибка получения данных пользователя."));
    QCOMPARE(shell->UserName.Text(), QString());
}

void ShellTest::userDataFills() {
    sandbox::Sandbox service;
    test::signInTo(service);
    MainPage* shell = openShell();
    QTRY_VERIFY(!shell->UserName.Text().isEmpty());
    QCOMPARE(shell->UserName.Text(), *SDK::UserData::name());
    // Only the name is waited for, so the picture has to be in place by the time the name appears.
    QCOMPARE(shell->AccountImage.Source(), QUrl(*SDK::UserData::photo()));
}

void ShellTest::reloadDialogShownOnceAndSignOut() {
    storeAccount("t", "42");
    // This track lets the case check later that signing out leaves the saved list alone.
    Data::Lists::LocalTracks().append(std::make_shared<SDK::Data::AudioTracks>());
    auto& dialogs = platform::DialogHost::instance();
    openShell();
    QCOMPARE(dialogs.count(), 1);
    QCOMPARE(dialogs.content(), QStringLiteral("Пожалуйста перезайдите в приложение и вы увидите больше аудиозаписей."));
    QCOMPARE(dialogs.commands(), (QStringList{"Выход", "Закрыть"}));
    dialogs.choose(0); // "Выход": the sign-out
    // The key is part of the stored format, odd spelling included. Changing it would bring the
    // dialog back for users who have already seen it.
    QTRY_VERIFY(platform::ApplicationData::Current().LocalSettingsContainer().boolValue("ReloadNotyfi").value_or(false));
    QVERIFY(qobject_cast<AuthPage*>(platform::Window::Current().Content()->Content()));
    QVERIFY(!SDK::UserData::accessToken());
    QVERIFY(!SDK::UserData::userId());
    // Loading again checks the storage: a sign-out that cleared only the in-memory values would
    // bring the account back here.
    SDK::UserData::UserDataLocalLoad();
    QVERIFY(!SDK::UserData::IsStored());
    QCOMPARE(Data::Lists::LocalTracks().size(), 1); // the lists stay

    openShell();
    QCOMPARE(dialogs.count(), 0); // the setting is present now
}

void ShellTest::unloadedReleasesOpenedSourcesOnly() {
    const platform::MediaPlaybackListPtr list = Helpers::MediaPlayerHelper::playbackList();
    // The playlist is shared by the whole process, so it is emptied before and after to keep items
    // from leaking between cases.
    list->ClearItems();
    QList<platform::MediaPlaybackItemPtr> items;
    for (int i = 0; i < 4; ++i) {
        auto source = platform::MediaSource::CreateFromUri(QStringLiteral("http://127.0.0.1/%1.mp3").arg(i));
        items.append(std::make_shared<platform::MediaPlaybackItem>(source));
        list->AppendItem(items.last());
    }
    // Setting a duration puts a source into the Opened state. Item 2 gets none, to cover a source
    // that was not opened, and item 1 becomes the current one.
    items[0]->Source()->setDuration(10); // opened
    items[1]->Source()->setDuration(20); // opened and current
    items[3]->Source()->setDuration(30); // opened
    list->MoveTo(1);
    // Raised on the monitor's thread in the background; the release waits for the UI
    // thread, which owns the playlist.
    platform::ApplicationLifetime::instance().setInBackground(true);
    platform::MemoryManager::setReadersForTesting([] { return quint64(95); }, [] { return quint64(100); });
    std::thread([this] { m_app->MemoryManager_AppMemoryUsageIncreased(); }).join();
    platform::MemoryManager::setReadersForTesting(nullptr, nullptr);
    platform::ApplicationLifetime::instance().setInBackground(false);
    // Still opened although the thread has ended: the release was only queued. A release done
    // directly on the monitor's thread would fail here. The polling on the next line then runs the
    // event loop that carries it out.
    QCOMPARE(items[0]->Source()->CurrentState(), platform::MediaSource::State::Opened);
    QTRY_COMPARE(items[0]->Source()->CurrentState(), platform::MediaSource::State::Initial);
    // The current item keeps its duration, since releasing it would interrupt what is playing.
    QCOMPARE(items[1]->Source()->Duration(), std::optional<double>(20));
    QCOMPARE(items[2]->Source()->CurrentState(), platform::MediaSource::State::Initial);
    QCOMPARE(items[3]->Source()->CurrentState(), platform::MediaSource::State::Initial);
    list->ClearItems();
}

// With no items there is no current one either, and the call must cope with that. It is static and
// needs no open shell.
void ShellTest::unloadedOnEmptyList() {
    Helpers::MediaPlayerHelper::playbackList()->ClearItems();
    MainPage::MainPage_Unloaded();
    QCOMPARE(Helpers::MediaPlayerHelper::playbackList()->ItemCount(), 0);
}

// The player posts its events to the shell from the media thread without pause while
// shells come and go (signed out, deleted): no post reaches a shell being destroyed.
void ShellTest::signOutWhileThePlayerPosts() {
    std::atomic<bool> stop{false};
    std::atomic<int> posted{0};
    std::atomic<int> ran{0};
    std::thread media([&] {
        while (!stop.load()) {
            ShellSeams::RunAsync([&ran] { ++ran; });
            ++posted;
        }
    });
    for (int round = 0; round < 20; ++round) {
        storeAccount("t", "42");
        // The QPointer turns null when the shell is deleted, which the end of the round waits for.
        QPointer<MainPage> shell = openShell();
        QVERIFY(shell);
        // Opening the shell with an account can bring up the reload dialog, which is dismissed so
        // that it does not linger into the sign-out.
        platform::DialogHost::instance().dismissAll();
        MainPage::SignOut();
        QVERIFY(qobject_cast<AuthPage*>(platform::Window::Current().Content()->Content()));
        platform::Window::Current().reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTRY_VERIFY(!shell);
    }
    stop = true;
    media.join();
    // After the join the number posted is final. Equality means that no post was lost or run
    // twice, including those made between two shells.
    QTRY_COMPARE(ran.load(), posted.load());
}

// The shell's dispatcher goes (a sign-out) while media threads post through it: the
// post under way holds the dispatcher until it is through, so one that is cleared and
// deleted is never reached. Thousands of dispatchers come and go under four posting
// threads, which finds a post that reaches a deleted one in a single run.
void ShellTest::dispatcherGoesWhileThreadsPost() {
    std::atomic<bool> stop{false};
    std::atomic<int> posts{0};
    std::vector<std::thread> media;
    for (int i = 0; i < 4; ++i) {
        media.emplace_back([&] {
            while (!stop.load()) {
                // The posted function is empty because only the way through the dispatcher is
                // under test.
                ShellSeams::RunAsync([] {});
                ++posts;
            }
        });
    }
    for (int round = 0; round < 3000; ++round) {
        auto context = std::make_unique<QObject>();
        auto dispatcher = std::make_unique<platform::CoreDispatcher>(context.get());
        ShellSeams::SetDispatcher(dispatcher.get());
        // Draining the queue once in 100 rounds, 30 times in all, limits the backlog without
        // slowing the rapid change of dispatchers.
        if (round % 100 == 0)
            QCoreApplication::processEvents();
        // The dispatcher must be cleared before it is deleted, and its context goes last. Once the
        // clearing returns, no posting thread may still be using it.
        ShellSeams::ClearDispatcher(dispatcher.get());
        dispatcher.reset();
        context.reset();
    }
    stop = true;
    for (std::thread& thread : media)
        thread.join();
    QCoreApplication::processEvents();
    // Without this check the case would also pass if the threads had not managed a single post.
    QVERIFY(posts.load() > 0);
}

// Times in units of 40 ms: display time 30 units, hide animation 5 (shorter than 20).
void ShellTest::bannerTimeline_data() {
    QTest::addColumn<QList<int>>("notices"); // when each notice is posted
    QTest::addColumn<int>("closeAt");        // -1: never
    QTest::addColumn<int>("collapsedAt");    // when the banner is first collapsed
    QTest::addColumn<int>("hides");          // hide animations started in all
    QTest::newRow("one notice") << QList<int>{0} << -1 << 35 << 2;
    QTest::newRow("closed at 10") << QList<int>{0} << 10 << 15 << 3;
    QTest::newRow("closed at 28, still hiding at 30") << QList<int>{0} << 28 << 33 << 1;
    QTest::newRow("second notice at 10") << QList<int>{0, 10} << -1 << 35 << 4;
}

void ShellTest::bannerTimeline() {
    QFETCH(QList<int>, notices);
    QFETCH(int, closeAt);
    QFETCH(int, collapsedAt);
    QFETCH(int, hides);
    const int unit = 40;
    // The display time is static and shared by all banners, so it is set before this one is made
    // and put back at the end.
    Notify::displayTime = 30 * unit;
    Notify banner;
    banner.HideNotifyStoryboard.setDuration(5 * unit);
    QSignalSpy hideStarts(&banner.HideNotifyStoryboard, &platform::Storyboard::began);
    QVERIFY(!banner.NotifyBorder.isVisible());

    QElapsedTimer clock;
    clock.start();
    qint64 collapsed = -1;
    connect(&banner.NotifyBorder, &platform::UIElement::VisibilityChanged, this, [&] {
        // Only the first collapse is kept, because a second notice can show the banner again and
        // collapse it later.
        if (!banner.NotifyBorder.isVisible() && collapsed < 0)
            collapsed = clock.elapsed();
    });
    bool closeDisabledAtHide = true;
    connect(&banner.HideNotifyStoryboard, &platform::Storyboard::began, this, [&] {
        // The close button is checked only in rows without a click: there it must already be
        // disabled whenever a hide animation starts.
        if (closeAt < 0)
            closeDisabledAtHide = closeDisabledAtHide && !banner.CloseButton.IsEnabled();
    });
    int next = 0;
    // 46 units (1840 ms) cover the longest row, where the notice posted at 10 is gone at 10 + 30 +
    // 5 = 45.
    for (int step = 0; step <= 46; ++step) {
        // Each step waits for an absolute time on the clock, so delays do not add up. The short
        // waits also run the event loop that drives the timers and animations.
        while (clock.elapsed() < step * unit)
            QTest::qWait(2);
        while (next < notices.size() && notices[next] == step) {
            NotifyChannel::SetNotify("g", QStringLiteral("notice %1").arg(next));
            QVERIFY(banner.NotifyBorder.isVisible());
            QVERIFY(banner.CloseButton.IsEnabled());
            QCOMPARE(*NotifyChannel::NotifyContext().NotifyText(), QStringLiteral("notice %1").arg(next));
            ++next;
        }
        if (step == closeAt)
            banner.CloseButton_Click();
    }
    QVERIFY(!banner.NotifyBorder.isVisible());
    QCOMPARE(hideStarts.count(), hides);
    // The window runs from one unit early to three late to absorb timer jitter: for 35 that is
    // 1360 to 1520 ms.
    QVERIFY2(collapsed >= (collapsedAt - 1) * unit && collapsed <= (collapsedAt + 3) * unit,
             qPrintable(QString::number(collapsed)));
    QVERIFY(closeDisabledAtHide);
    Notify::displayTime = 3000;
}

// Supplies main and the application object whose event loop the waits above depend on. A slot name
// given as an argument, optionally followed by a colon and a row name, runs just that case.
QTEST_MAIN(ShellTest)
#include "tst_shell.moc"
