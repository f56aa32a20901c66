// The application as a user meets it: the real executable in a real X window, on a
// private desktop, against the sandbox. The cases are one walk through a session and
// run in order, sharing the desktop, the sandbox, the data folders and the running
// application.

#include "DesktopSession.h"
#include "sandbox/Sandbox.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QtTest>
#include <csignal>

namespace {

// Waits are generous: the application runs under the sanitizers, and the machine may be busy.
constexpr int kWait = 30000;

} // namespace

// Waits for `condition`; on a timeout the window is captured (as "failed-LINE") and the
// case fails with `what`.
#define WAIT_FOR(condition, what)                                                                   \
    do {                                                                                            \
        if (!app->waitFor([&] { return (condition); }, kWait)) {                                   \
            app->screenshot(QStringLiteral("failed-%1").arg(__LINE__));                            \
            QFAIL(qPrintable(QStringLiteral("timed out: %1\n%2\n%3")                                 \
                                 .arg(what, app->problems().join('\n'), app->output().right(4000))));   \
        }                                                                                           \
    } while (false)

class EndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void signInAsListener();
    void playFromOwnAudio();
    void playlistOnPlayerPage();
    void downloadAndCancel();
    void searchByArtist();
    void friendAndGroupAudio();
    void recommendedAndPopular();
    void lastFmConnectAndScrobble();
    void mediaControlsOnTheBus();
    void suspensionWithADownloadRunning();
    void hangUpWithADownloadRunning();
    void signOut();
    // The second run: the other ways in.
    void signInWithCaptcha();
    void signInWithValidation();
    void lateKeyringStart();
    void quitWhileTheKeyringWaits();
    // Run alone through with-kwallet.sh: KDE Plasma with kwalletd5 as the only store.
    void kdeStartKeepsTheAccount();

private:
    bool startApplication();
    // Closes the window and waits for the process to end; its exit code.
    int closeApplication();
    // Opens the row menu of a track list's row and taps one of its items.
    bool rowMenu(const QString& row, const QString& item) {
        return app->waitFor([&] { return app->click(row, 0, "right"); }, kWait) &&
               app->waitFor([&] { return app->exists(item); }, kWait) && app->click(item);
    }
    // The titles the visible track list shows, in order, once each of its rows is drawn
    // (the list's count comes before its rows).
    QStringList listedTitles(const QString& rowPrefix = "AudioRow") {
        QStringList titles;
        app->waitFor([&] {
            titles.clear();
            const int rows = app->property("AudioList", "count").toInt();
            for (int i = 0; i < rows; ++i)
                titles.append(rowTitle(rowPrefix + QString::number(i)));
            return !titles.contains(QString());
        }, kWait);
        return titles;
    }
    // Takes the screenshot `name` and tells whether it shows a web page: the browser draws
    // its first frame a while after the page has loaded, and the sandbox's pages are white
    // where the application is dark.
    bool webPageShown(const QString& name) {
        if (!app->screenshot(name))
            return false;
        const QImage image(QStringLiteral(ZANDOLE_SCREENSHOT_DIR "/e2e-") + name + ".png");
        int white = 0, all = 0;
        for (int y = 0; y < image.height(); y += 8)
            for (int x = 0; x < image.width(); x += 8, ++all)
                white += qGray(image.pixel(x, y)) > 240;
        return all > 0 && white * 2 > all;
    }
    // Whether the sandbox was asked for `path` since its requests were last cleared.
    bool requested(const QByteArray& path) const {
        for (const sandbox::Request& request : service->requests())
            if (request.path == path)
                return true;
        return false;
    }
    // The items of the desktop's keyring (the Secret Service on its bus).
    QStringList keyringItems() {
        const QString reply = desktop->run("gdbus", {"call", "--session", "--dest", "org.freedesktop.secrets",
                                                     "--object-path", "/org/freedesktop/secrets", "--method",
                                                     "org.freedesktop.Secret.Service.SearchItems", "@a{ss} {}"});
        QStringList items;
        for (const QRegularExpressionMatch& match : QRegularExpression("'(/org/freedesktop/secrets/collection/[^']+)'").globalMatch(reply))
            items.append(match.captured(1));
        return items;
    }
    bool signOutThroughSettings() {
        return app->click("SettingsButton") &&
               app->waitFor([&] { return app->exists("Settings") && app->exists("ExitButton"); }, kWait) &&
               app->click("ExitButton") &&
               app->waitFor([&] { return app->exists("AuthPage") && app->exists("loginTextBox"); }, kWait);
    }
    // The files in the download folder of the music library.
    QStringList downloadedFiles() const {
        return QDir(data->filePath("music/Zandole Cache")).entryList(QDir::Files, QDir::Name);
    }
    QByteArray downloaded(const QString& name) const {
        QFile file(data->filePath("music/Zandole Cache/" + name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QString text(const QString& name, int index = 0) { return app->property(name, "text", index).toString(); }
    QString rowTitle(const QString& row) { return app->property(row, "track.title").toString(); }
    // Menu entries of the shell's pane, in their order.
    enum Menu { OwnAudio, Saved, Recommended, Popular, Friends, Groups, NowPlaying };
    bool openMenu(Menu entry) { return app->click(QStringLiteral("MenuEntry%1").arg(entry)); }

    std::unique_ptr<e2e::DesktopSession> desktop;
    std::unique_ptr<sandbox::Sandbox> service;
    std::unique_ptr<QTemporaryDir> data;
    QString config;
    std::unique_ptr<e2e::Application> app;
    // The keyring's items once the listener signed in: the token.
    QStringList tokenItems;
};

void EndToEndTest::initTestCase() {
    desktop = std::make_unique<e2e::DesktopSession>();
    QVERIFY2(desktop->isReady(), qPrintable(desktop->failure()));
    service = std::make_unique<sandbox::Sandbox>();
    data = std::make_unique<QTemporaryDir>();
    QVERIFY(data->isValid());
    config = data->filePath("zandole.conf");
    service->writeConfiguration(config);
}

bool EndToEndTest::startApplication() {
    app = std::make_unique<e2e::Application>(*desktop, config, data->path());
    return app->start();
}

int EndToEndTest::closeApplication() {
    app->close();
    const int exitCode = app->waitForExit(kWait);
    if (exitCode != 0)
        qWarning().noquote() << app->output().right(4000);
    app.reset();
    return exitCode;
}

void EndToEndTest::init() {
    // Each case goes on from where the one before it left the application.
    const QByteArray name = QTest::currentTestFunction();
    if (name != "signInAsListener" && name != "signInWithCaptcha" && name != "lateKeyringStart" &&
        name != "quitWhileTheKeyringWaits" && name != "kdeStartKeepsTheAccount" &&
        !(app && app->isRunning()))
        QSKIP("the walk did not get here");
}

void EndToEndTest::cleanup() {
    if (!app)
        return;
    // A process the walk did not close has crashed.
    QVERIFY2(app->isRunning(), qPrintable(app->output().right(4000)));
    QCOMPARE(app->problems().join(QLatin1Char('\n')), QString());
}

void EndToEndTest::cleanupTestCase() {
    if (app && app->isRunning())
        closeApplication();
    app.reset();
    service.reset();
    desktop.reset();
    data.reset();
}

void EndToEndTest::signInAsListener() {
    QVERIFY2(startApplication(), qPrintable(app->output()));
    WAIT_FOR(app->exists("loginTextBox"), "the sign-in form");
    app->screenshot("sign-in");
    QVERIFY(app->type("loginTextBox", sandbox::logins::kUser));
    QVERIFY(app->type("pasPasswordBox", sandbox::logins::kPassword));
    QVERIFY(app->click("SignInButton"));
    WAIT_FOR(app->exists("MainPage") && app->exists("MyAudioPage"), "the shell with the own audio page");
    tokenItems = keyringItems();
    QVERIFY(!tokenItems.isEmpty());

    // The own audio page lists the user's tracks, in the service's order.
    const QList<sandbox::Track> tracks = service->userTracks();
    WAIT_FOR(app->property("AudioList", "count").toInt() == tracks.size(), "the own tracks listed");
    // The list's count comes before its rows are drawn.
    for (int i = 0; i < 3; ++i)
        WAIT_FOR(rowTitle(QStringLiteral("AudioRow%1").arg(i)) == tracks[i].title, QStringLiteral("row %1 drawn").arg(i));
    app->screenshot("own-audio");
}

void EndToEndTest::playFromOwnAudio() {
    const QList<sandbox::Track> tracks = service->userTracks();
    // A row can be made afresh while the list settles; the click waits for it drawn.
    WAIT_FOR(app->click("AudioRow1"), "a click on the second row");
    // The mini player shows the track, and its position moves.
    WAIT_FOR(text("TrackTitle") == tracks[1].title, "the mini player's title");
    WAIT_FOR(app->property("TimeLine", "value").toDouble() > 0.5, "the position moving");
    const double earlier = app->property("TimeLine", "value").toDouble();
    WAIT_FOR(app->property("TimeLine", "value").toDouble() > earlier + 0.5 ||
                 text("TrackTitle") != tracks[1].title,
             "the position moving on");
    app->screenshot("playing");
}

void EndToEndTest::playlistOnPlayerPage() {
    const QList<sandbox::Track> tracks = service->userTracks();
    QVERIFY(openMenu(NowPlaying));
    WAIT_FOR(app->exists("PlayerPage") && app->exists("Player_Grid"), "the player page");
    app->screenshot("player");
    // Dragged up, the panel uncovers the playlist; a tap on an entry plays it.
    QVERIFY(app->drag("Player_Grid", 0, -300));
    WAIT_FOR(app->property("Player_Grid", "offset").toDouble() < -200, "the panel moved up");
    WAIT_FOR(app->exists("PlaylistRow5"), "the playlist uncovered");
    app->screenshot("player-playlist");
    QVERIFY(app->click("PlaylistRow5"));
    WAIT_FOR(text("TrackTitle") == tracks[5].title, "the tapped entry playing");
}

void EndToEndTest::downloadAndCancel() {
    const QList<sandbox::Track> tracks = service->userTracks();
    const sandbox::Track& kept = tracks[2];
    const sandbox::Track& cancelled = tracks[3];
    // Slow enough to be seen on the downloads page, and one too slow to finish.
    service->setAudioFaults(kept.url, {.bytesPerSecond = 60000});
    service->setAudioFaults(cancelled.url, {.bytesPerSecond = 2000});
    QVERIFY(openMenu(OwnAudio));
    WAIT_FOR(app->exists("MyAudioPage") && !app->exists("PlayerPage") && app->exists("AudioRow3"), "the own audio page");
    QVERIFY(rowMenu("AudioRow3", "FlyoutDownloadItem"));
    QVERIFY(rowMenu("AudioRow2", "FlyoutDownloadItem"));
    WAIT_FOR(app->exists("DownloadsListView"), "the downloads entry in the pane");

    QVERIFY(app->click("DownloadsListView"));
    WAIT_FOR(app->exists("DownloadsPage") && app->exists("DownloadsItemTemplate1"), "both downloads listed");
    app->screenshot("downloads");
    // The rows in the order they were started: the cancelled one first.
    QCOMPARE(app->property("DownloadsItemTemplate0", "track.title").toString(), cancelled.title);
    QCOMPARE(app->property("DownloadsItemTemplate1", "track.title").toString(), kept.title);
    QVERIFY(app->click("DownloadCancle", 0));
    WAIT_FOR(app->property("DownloadsItemTemplate0", "track.title").toString() != cancelled.title,
             "the cancelled download gone");
    WAIT_FOR(!app->exists("DownloadsItemTemplate0"), "the other download done");
    service->clearAudioFaults();

    QVERIFY(openMenu(Saved));
    WAIT_FOR(app->exists("SavedPage") && app->exists("SavedRow0"), "the saved page");
    QCOMPARE(listedTitles("SavedRow"), QStringList{kept.title});
    app->screenshot("saved");
    // The kept track's file is whole; the cancelled one left nothing behind.
    const QStringList files = downloadedFiles();
    QCOMPARE(files.size(), 1);
    QVERIFY(downloaded(files.first()) == service->audioFile(kept.url));
}

void EndToEndTest::searchByArtist() {
    const QList<sandbox::Track> tracks = service->userTracks();
    QVERIFY(openMenu(OwnAudio));
    WAIT_FOR(app->exists("MyAudioPage") && app->exists("AudioRow4"), "the own audio page");
    QVERIFY(rowMenu("AudioRow4", "FlyoutSearchItem"));
    WAIT_FOR(app->exists("SearchAudio") && app->exists("AudioRow0"), "the search page with results");
    QCOMPARE(text("TitlePage"), '"' + tracks[4].artist + '"');
    const QStringList titles = listedTitles();
    QStringList expected;
    for (const sandbox::Track& track : service->catalogue())
        if (track.artist == tracks[4].artist)
            expected.append(track.title);
    for (const QString& title : expected)
        QVERIFY2(titles.contains(title), qPrintable(title));
    app->screenshot("search");
}

void EndToEndTest::friendAndGroupAudio() {
    // Who the tile stands for is not the test's to know; the list must be one owner's whole list.
    const QList<sandbox::Track> catalogue = service->catalogue();
    auto ownerOfAll = [&](const QStringList& titles) {
        QString owner;
        int owned = 0;
        for (const sandbox::Track& track : catalogue)
            if (!titles.isEmpty() && track.title == titles.first())
                owner = track.ownerId;
        for (const sandbox::Track& track : catalogue)
            if (track.ownerId == owner) {
                if (!titles.contains(track.title))
                    return QString();
                ++owned;
            }
        return owned == titles.size() ? owner : QString();
    };

    QVERIFY(openMenu(Friends));
    WAIT_FOR(app->exists("FriendsPage") && app->exists("Friend0"), "the friends page");
    app->screenshot("friends");
    QVERIFY(app->click("Friend0"));
    WAIT_FOR(app->exists("FriendAudioPage") && app->exists("AudioRow0"), "a friend's audio");
    const QString friendId = ownerOfAll(listedTitles());
    QVERIFY(!friendId.isEmpty() && !friendId.startsWith('-') && friendId != service->userId());
    app->screenshot("friend-audio");

    QVERIFY(openMenu(Groups));
    WAIT_FOR(app->exists("GroupsPage") && app->exists("Group0"), "the groups page");
    app->screenshot("groups");
    QVERIFY(app->click("Group0"));
    WAIT_FOR(app->exists("GroupAudioPage") && app->exists("AudioRow0"), "a group's audio");
    QVERIFY(ownerOfAll(listedTitles()).startsWith('-'));
    app->screenshot("group-audio");
}

void EndToEndTest::recommendedAndPopular() {
    QVERIFY(openMenu(Recommended));
    WAIT_FOR(app->exists("RecomendedPage") && app->exists("AudioRow0"), "the recommended tracks");
    app->screenshot("recommended");
    QVERIFY(openMenu(Popular));
    WAIT_FOR(app->exists("PopularPage") && app->exists("AudioRow0"), "the popular tracks");
    app->screenshot("popular");
}

void EndToEndTest::lastFmConnectAndScrobble() {
    QVERIFY(app->click("SettingsButton"));
    WAIT_FOR(app->exists("Settings") && app->exists("LastFmAuth"), "the settings with the Last.fm sign-in");
    app->screenshot("settings");
    // The sandbox's authorisation page, in the real browser, grants access by itself after
    // a moment (on a slow machine perhaps before the test has seen it drawn).
    QVERIFY(app->click("LastFmAuth"));
    WAIT_FOR((app->exists("LastFM_Auth") && app->exists("WebEngineSurface")) || app->exists("LastFmName"),
             "the Last.fm authorisation page");
    WAIT_FOR(webPageShown("lastfm-authorisation") || app->exists("LastFmName"), "the authorisation page drawn");
    WAIT_FOR(app->exists("Settings") && app->exists("LastFmName"), "back on the settings, signed in to Last.fm");
    QVERIFY(requested("/lastfm/api/grant"));
    QVERIFY(text("LastFmName").contains(service->lastFmUserName()));
    QVERIFY(app->click("LastFmScrobble"));
    WAIT_FOR(app->property("LastFmScrobble", "checked").toBool(), "scrobbling switched on");
    app->screenshot("settings-lastfm");

    // A track played past its half is scrobbled.
    const sandbox::Track played = service->userTracks().last();
    QVERIFY(openMenu(OwnAudio));
    const QString row = QStringLiteral("AudioRow%1").arg(service->userTracks().size() - 1);
    WAIT_FOR(app->exists("MyAudioPage") && app->exists(row), "the own audio page");
    WAIT_FOR(app->click(row), "a click on the last row");
    WAIT_FOR(text("TrackTitle") == played.title, "the last track playing");
    auto scrobbled = [&] {
        for (const sandbox::Scrobble& scrobble : service->scrobbles())
            if (scrobble.accepted && scrobble.track == played.title && scrobble.artist == played.artist)
                return true;
        return false;
    };
    WAIT_FOR(scrobbled(), "the track scrobbled");
}

void EndToEndTest::mediaControlsOnTheBus() {
    const QList<sandbox::Track> tracks = service->userTracks();
    auto playerctl = [&](const QStringList& arguments) { return desktop->run("playerctl", QStringList{"-p", "zandole"} + arguments); };
    WAIT_FOR(app->click("AudioRow0"), "a click on the first row");
    WAIT_FOR(playerctl({"status"}) == "Playing" && playerctl({"metadata", "xesam:title"}) == tracks.first().title,
             "the tapped track playing, as the bus says");
    QVERIFY(playerctl({"pause"}).isEmpty());
    WAIT_FOR(playerctl({"status"}) == "Paused", "paused from the bus");
    // Paused, the window shows what the bus reads: the play glyph, the track and, from the
    // next tick of its timer on, the position the player stopped at.
    WAIT_FOR(app->property("playButton", "glyph").toString() == QString(QChar(0xE102)), "the play button showing play");
    QCOMPARE(playerctl({"metadata", "xesam:title"}), text("TrackTitle"));
    QCOMPARE(playerctl({"metadata", "xesam:artist"}), text("ArtistName"));
    double position = -1;
    WAIT_FOR(qAbs(app->property("TimeLine", "value").toDouble() - (position = playerctl({"position"}).toDouble())) < 0.01,
             "the window at the paused position");
    app->screenshot("paused");
    playerctl({"play"});
    WAIT_FOR(playerctl({"status"}) == "Playing", "playing again from the bus");
    WAIT_FOR(app->property("TimeLine", "value").toDouble() > position + 0.1 || text("TrackTitle") != tracks.first().title,
             "the position moving again");
}

void EndToEndTest::suspensionWithADownloadRunning() {
    const QList<sandbox::Track> tracks = service->userTracks();
    const sandbox::Track& slow = tracks[6];
    const QString slowPath = QUrl(slow.url).path().toUtf8();
    service->setAudioFaults(slow.url, {.bytesPerSecond = 8000});
    QVERIFY(openMenu(OwnAudio));
    WAIT_FOR(app->exists("MyAudioPage") && app->exists("AudioRow6"), "the own audio page");
    const QStringList before = downloadedFiles();
    QVERIFY(rowMenu("AudioRow6", "FlyoutDownloadItem"));
    // Some of it, not all, is in its file when the window closes.
    QString partial;
    WAIT_FOR(downloadedFiles().size() == before.size() + 1, "the slow download's file");
    for (const QString& name : downloadedFiles())
        if (!before.contains(name))
            partial = name;
    WAIT_FOR(QFileInfo(data->filePath("music/Zandole Cache/" + partial)).size() > 20000, "part of the slow download");
    app->screenshot("download-running");

    // Closing the window is the suspension: both lists are written before the process ends.
    const QString local = data->filePath("local");
    QFile::remove(local + "/local.xml.xml");
    QFile::remove(local + "/downloads.xml");
    QCOMPARE(closeApplication(), 0);
    QVERIFY(QFile::exists(local + "/local.xml.xml"));
    QVERIFY(QFile::exists(local + "/downloads.xml"));
    QVERIFY(QFileInfo(data->filePath("music/Zandole Cache/" + partial)).size() < service->audioFile(slow.url).size());
    // The token is kept in the keyring, nowhere in the application's own files.
    for (QDirIterator it(data->path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        QFile file(it.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY2(!file.readAll().contains(service->accessToken().toUtf8()), qPrintable(file.fileName()));
    }

    // Started again, the stored account goes straight to the shell, and the download
    // goes on from where it stopped (slower than the sandbox can, so it is seen running).
    service->setAudioFaults(slow.url, {.bytesPerSecond = 40000});
    service->clearRequests();
    QVERIFY2(startApplication(), qPrintable(app->output()));
    WAIT_FOR(app->exists("MainPage") && app->exists("MyAudioPage"), "the shell with the stored account");
    QVERIFY(!app->exists("AuthPage"));
    WAIT_FOR(app->exists("DownloadsListView"), "the resumed download running");
    QVERIFY(app->click("DownloadsListView"));
    WAIT_FOR(app->exists("DownloadsPage") && app->exists("DownloadsItemTemplate0"), "the resumed download listed");
    QCOMPARE(app->property("DownloadsItemTemplate0", "track.title").toString(), slow.title);
    app->screenshot("download-resumed");
    WAIT_FOR(!app->exists("DownloadsListView"), "the resumed download done");
    service->clearAudioFaults();

    // The saved page (loaded afresh) lists the track saved in the last run and the one
    // that finished in this one.
    QVERIFY(openMenu(Saved));
    WAIT_FOR(app->exists("SavedPage") && app->exists("SavedRow1"), "the saved tracks");
    QCOMPARE(listedTitles("SavedRow"), (QStringList{slow.title, tracks[2].title}));
    app->screenshot("saved-after-restart");
    QVERIFY(downloaded(partial) == service->audioFile(slow.url));
    bool resumed = false;
    for (const sandbox::Request& request : service->requests())
        if (request.path == slowPath)
            resumed = !request.range.isEmpty() && !request.range.startsWith("bytes=0-");
    QVERIFY2(resumed, "the download went on with a range request");
}

// The terminal the program runs in is closed (SIGHUP): the suspension writes both lists
// as the close does.
void EndToEndTest::hangUpWithADownloadRunning() {
    const sandbox::Track slow = service->userTracks().value(7);
    service->setAudioFaults(slow.url, {.bytesPerSecond = 8000});
    QVERIFY(openMenu(OwnAudio));
    WAIT_FOR(app->exists("MyAudioPage") && app->exists("AudioRow7"), "the own audio page");
    QVERIFY(rowMenu("AudioRow7", "FlyoutDownloadItem"));
    WAIT_FOR(app->exists("DownloadsListView"), "the download running");
    const QString local = data->filePath("local");
    QFile::remove(local + "/local.xml.xml");
    QFile::remove(local + "/downloads.xml");
    app->signal(SIGHUP);
    const int exitCode = app->waitForExit(kWait);
    QVERIFY2(exitCode == 0, qPrintable(app->output().right(4000)));
    QVERIFY(QFile::exists(local + "/local.xml.xml"));
    QFile downloads(local + "/downloads.xml");
    QVERIFY(downloads.open(QIODevice::ReadOnly));
    QVERIFY2(downloads.readAll().contains(slow.title.toUtf8()), "the running download is listed");
    service->clearAudioFaults();

    // The rest of the walk goes on in a new run.
    QVERIFY2(startApplication(), qPrintable(app->output()));
    WAIT_FOR(app->exists("MainPage") && app->exists("MyAudioPage"), "the shell with the stored account");
}

void EndToEndTest::signOut() {
    QVERIFY(signOutThroughSettings());
    app->screenshot("signed-out");
    // The token has left the keyring.
    for (const QString& item : tokenItems)
        QVERIFY2(!keyringItems().contains(item), qPrintable(item));
    QCOMPARE(app->problems().join(QLatin1Char('\n')), QString());
    QCOMPARE(closeApplication(), 0);
}

void EndToEndTest::signInWithCaptcha() {
    QVERIFY2(startApplication(), qPrintable(app->output()));
    WAIT_FOR(app->exists("loginTextBox"), "the sign-in form, the account gone");
    QVERIFY(app->type("loginTextBox", sandbox::logins::kCaptcha));
    QVERIFY(app->type("pasPasswordBox", sandbox::logins::kPassword));
    QVERIFY(app->click("SignInButton"));
    // The user is told, and then shown the picture the endpoint asked for; its answer is
    // the one the sandbox drew.
    WAIT_FOR(app->exists("MessageDialogText") && app->exists("MessageDialogCommand0"), "the captcha message");
    QCOMPARE(text("MessageDialogText"), QStringLiteral("Для входа потребуется ввести каптчу."));
    QVERIFY(app->click("MessageDialogCommand0"));
    WAIT_FOR(!app->exists("MessageDialogText"), "the message closed");
    WAIT_FOR(app->exists("captchaImage") && app->property("captchaImage", "status").toInt() == 1, "the captcha picture");
    const QUrl picture(app->property("captchaImage", "source").toString());
    const QString answer = service->captchaKey(QUrlQuery(picture).queryItemValue("sid"));
    QVERIFY(!answer.isEmpty());
    app->screenshot("captcha");
    QVERIFY(app->type("captchaTextBox", answer));
    QVERIFY(app->click("SignInButton"));
    WAIT_FOR(app->exists("MainPage") && app->exists("AudioRow0"), "the shell after the captcha");
    QVERIFY(signOutThroughSettings());
}

void EndToEndTest::signInWithValidation() {
    QVERIFY(app->type("loginTextBox", sandbox::logins::kValidation));
    QVERIFY(app->type("pasPasswordBox", sandbox::logins::kPassword));
    QVERIFY(app->click("SignInButton"));
    // The validation page opens in the browser over the form and moves on by itself.
    WAIT_FOR((app->exists("AuthWebView") && app->exists("WebEngineSurface")) || app->exists("MainPage"),
             "the validation page");
    WAIT_FOR(webPageShown("validation") || app->exists("MainPage"), "the validation page drawn");
    WAIT_FOR(app->exists("MainPage") && app->exists("AudioRow0"), "the shell after the validation");
    QVERIFY(requested("/validate/confirm"));
    QVERIFY(signOutThroughSettings());
    app->screenshot("signed-out-again");
    QCOMPARE(app->problems().join(QLatin1Char('\n')), QString());
    QCOMPARE(closeApplication(), 0);
}

// A start whose keyring is locked and opens only when its unlock prompt is answered,
// 12 s later (past the 10 s the credential store once waited before giving up): the
// ring turns all the while, and then the stored account hands over to the shell.
void EndToEndTest::lateKeyringStart() {
    e2e::DesktopSession lateDesktop(e2e::DesktopSession::SecretService::StandIn);
    QVERIFY2(lateDesktop.isReady(), qPrintable(lateDesktop.failure()));
    QTemporaryDir lateData;
    const QString lateConfig = lateData.filePath("zandole.conf");
    service->writeConfiguration(lateConfig);
    {
        e2e::Application first(lateDesktop, lateConfig, lateData.path());
        QVERIFY2(first.start(), qPrintable(first.output()));
        QVERIFY(first.waitFor([&] { return first.exists("loginTextBox"); }, kWait));
        QVERIFY(first.type("loginTextBox", sandbox::logins::kUser));
        QVERIFY(first.type("pasPasswordBox", sandbox::logins::kPassword));
        QVERIFY(first.click("SignInButton"));
        QVERIFY(first.waitFor([&] { return first.exists("MainPage") && first.exists("MyAudioPage"); }, kWait));
        first.close();
        QCOMPARE(first.waitForExit(kWait), 0);
    }

    // The keyring is locked now; its prompt waits 12 s for the person.
    {
        QDBusConnection bus = QDBusConnection::connectToBus(
            lateDesktop.environment().value("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("late-keyring"));
        QDBusMessage configure = QDBusMessage::createMethodCall("org.freedesktop.secrets", "/org/zandole/StandIn",
                                                                "org.zandole.StandIn", "Configure");
        configure << true << 12000 << false;
        QCOMPARE(bus.call(configure).type(), QDBusMessage::ReplyMessage);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("late-keyring"));

    e2e::Application late(lateDesktop, lateConfig, lateData.path());
    QElapsedTimer started;
    started.start();
    QVERIFY2(late.start(), qPrintable(late.output()));
    QVERIFY(late.waitFor([&] { return late.exists("ring"); }, kWait));
    // Past the old limit: still waiting for the keyring, neither form nor shell.
    QVERIFY(late.waitFor([&] { return started.elapsed() > 10500; }, kWait));
    QVERIFY2(late.isRunning(), qPrintable(late.output().right(4000)));
    QVERIFY(late.exists("ring"));
    QVERIFY(!late.exists("loginTextBox"));
    QVERIFY(!late.exists("MainPage"));
    late.screenshot("late-keyring-waiting");
    QVERIFY(late.waitFor([&] { return late.exists("MainPage") && late.exists("MyAudioPage"); }, kWait));
    QVERIFY(started.elapsed() >= 11000);
    late.screenshot("late-keyring-shell");
    QCOMPARE(late.problems().join(QLatin1Char('\n')), QString());
    QVERIFY2(!late.output().contains("kept in memory"), qPrintable(late.output().right(4000)));
    late.close();
    QCOMPARE(late.waitForExit(kWait), 0);
}

// The program ends (SIGTERM) while the keyring is still at work. A sign-out, then the
// signal within 50 ms, against a keyring whose prompt answers after 1 s: the token is
// gone and the next start shows the form. A sign-in, then the signal at once: the next
// start shows the account, whole, or the form. And a prompt that nobody answers holds
// the end only for its bound.
void EndToEndTest::quitWhileTheKeyringWaits() {
    qDBusRegisterMetaType<QMap<QString, QString>>();
    e2e::DesktopSession keyringDesktop(e2e::DesktopSession::SecretService::StandIn);
    QVERIFY2(keyringDesktop.isReady(), qPrintable(keyringDesktop.failure()));
    QTemporaryDir keyringData;
    const QString keyringConfig = keyringData.filePath("zandole.conf");
    service->writeConfiguration(keyringConfig);
    QDBusConnection bus = QDBusConnection::connectToBus(
        keyringDesktop.environment().value("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("quit-keyring"));
    const auto standIn = [&](const QString& method, const QVariantList& arguments = {}) {
        QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.secrets", "/org/zandole/StandIn",
                                                           "org.zandole.StandIn", method);
        call.setArguments(arguments);
        return bus.call(call);
    };
    const auto signIn = [&](e2e::Application& run) {
        return run.waitFor([&] { return run.exists("loginTextBox"); }, kWait) &&
               run.type("loginTextBox", sandbox::logins::kUser) &&
               run.type("pasPasswordBox", sandbox::logins::kPassword) && run.click("SignInButton");
    };
    {
        e2e::Application run(keyringDesktop, keyringConfig, keyringData.path());
        QVERIFY2(run.start(), qPrintable(run.output()));
        QVERIFY(signIn(run));
        QVERIFY(run.waitFor([&] { return run.exists("MainPage") && run.exists("SettingsButton"); }, kWait));
        QVERIFY(standIn("ItemCount").arguments().value(0).toInt() > 0);
        QCOMPARE(standIn("Slow", {1000}).type(), QDBusMessage::ReplyMessage);
        QVERIFY(run.click("SettingsButton"));
        QVERIFY(run.waitFor([&] { return run.exists("ExitButton"); }, kWait));
        QVERIFY(run.click("ExitButton"));
        run.signal(SIGTERM);
        QCOMPARE(run.waitForExit(kWait), 0);
    }
    QCOMPARE(standIn("Slow", {0}).type(), QDBusMessage::ReplyMessage);
    QCOMPARE(standIn("ItemCount").arguments().value(0).toInt(), 0);
    // A token that an earlier account left behind (a removal that never ran): without
    // a "userid" it is no account, and the next sign-in replaces it.
    const QMap<QString, QString> tokenEntry{{"user", "access_token"}, {"server", "Zandole"}};
    QMap<QString, QString> storedEntry = tokenEntry; // as the program's store writes it
    storedEntry.insert("type", "plaintext");
    storedEntry.insert("xdg:schema", "org.qt.keychain");
    QCOMPARE(standIn("Seed", {QVariant::fromValue(storedEntry), "earlier-account-token"}).type(),
             QDBusMessage::ReplyMessage);
    {
        e2e::Application run(keyringDesktop, keyringConfig, keyringData.path());
        QVERIFY2(run.start(), qPrintable(run.output()));
        QVERIFY(run.waitFor([&] { return run.exists("loginTextBox"); }, kWait));
        QVERIFY(!run.exists("MainPage"));
        // Each of the store's calls answers 300 ms late, about a second for a write.
        QCOMPARE(standIn("Slow", {300}).type(), QDBusMessage::ReplyMessage);
        QVERIFY(signIn(run));
        run.signal(SIGTERM);
        const int exitCode = run.waitForExit(kWait);
        QVERIFY2(exitCode == 0, qPrintable(run.output().right(6000)));
        QCOMPARE(standIn("Slow", {0}).type(), QDBusMessage::ReplyMessage);
    }
    {
        e2e::Application run(keyringDesktop, keyringConfig, keyringData.path());
        QVERIFY2(run.start(), qPrintable(run.output()));
        QVERIFY(run.waitFor([&] { return run.exists("loginTextBox") || run.exists("MyAudioPage"); }, kWait));
        qInfo("the start after the cut-short sign-in shows %s", run.exists("MainPage") ? "the shell" : "the form");
        // The account, whole: its own token, with which the service lists its tracks.
        if (run.exists("MainPage")) {
            QVERIFY(run.waitFor([&] { return run.exists("AudioRow0"); }, kWait));
            QCOMPARE(standIn("Secret", {QVariant::fromValue(tokenEntry)}).arguments().value(0).toString(),
                     service->accessToken());
        }
        if (run.exists("MainPage")) {
            QVERIFY(run.click("SettingsButton"));
            QVERIFY(run.waitFor([&] { return run.exists("ExitButton"); }, kWait));
            QVERIFY(run.click("ExitButton"));
        }
        // A prompt that nobody answers, and the account's write waiting on it.
        QCOMPARE(standIn("Configure", {true, 600000, false}).type(), QDBusMessage::ReplyMessage);
        QVERIFY(signIn(run));
        QVERIFY(run.waitFor([&] { return run.exists("ring"); }, kWait));
        QElapsedTimer ending;
        ending.start();
        run.signal(SIGTERM);
        QCOMPARE(run.waitForExit(kWait), 0);
        // The bound is 3 s; the rest is the sanitizers' exit on a busy machine. Without
        // the bound the process would still be waiting when kWait ends.
        QVERIFY2(ending.elapsed() < 15000, qPrintable(QString::number(ending.elapsed())));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("quit-keyring"));
}

// On KDE Plasma with kwalletd5 as the only store (its Secret Service off, started on
// demand, or as installed): sign in, quit, start again, and the shell opens with the
// same account, its token from the wallet, with no word of the memory store.
void EndToEndTest::kdeStartKeepsTheAccount() {
    if (qEnvironmentVariableIsEmpty("ZANDOLE_E2E_KWALLET"))
        QSKIP("run through with-kwallet.sh");
    e2e::DesktopSession kde(e2e::DesktopSession::SecretService::Inherited);
    QVERIFY2(kde.isReady(), qPrintable(kde.failure()));
    QTemporaryDir kdeData;
    const QString kdeConfig = kdeData.filePath("zandole.conf");
    service->writeConfiguration(kdeConfig);
    {
        e2e::Application run(kde, kdeConfig, kdeData.path());
        QVERIFY2(run.start(), qPrintable(run.output()));
        QVERIFY(run.waitFor([&] { return run.exists("loginTextBox"); }, kWait));
        QVERIFY(run.type("loginTextBox", sandbox::logins::kUser));
        QVERIFY(run.type("pasPasswordBox", sandbox::logins::kPassword));
        QVERIFY(run.click("SignInButton"));
        QVERIFY(run.waitFor([&] { return run.exists("MainPage") && run.exists("AudioRow0"); }, kWait));
        run.close();
        QCOMPARE(run.waitForExit(kWait), 0);
        QVERIFY2(!run.output().contains("kept in memory"), qPrintable(run.output().right(4000)));
    }
    e2e::Application again(kde, kdeConfig, kdeData.path());
    QVERIFY2(again.start(), qPrintable(again.output()));
    QVERIFY2(again.waitFor([&] { return again.exists("MainPage") && again.exists("AudioRow0"); }, kWait),
             qPrintable(again.output().right(4000)));
    QVERIFY(!again.exists("loginTextBox"));
    again.screenshot("kde-start-again");
    QCOMPARE(again.problems().join(QLatin1Char('\n')), QString());
    again.close();
    QCOMPARE(again.waitForExit(kWait), 0);
    QVERIFY2(!again.output().contains("kept in memory"), qPrintable(again.output().right(4000)));
}

QTEST_GUILESS_MAIN(EndToEndTest)
#include "tst_e2e.moc"
