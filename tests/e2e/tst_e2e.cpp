// The application as a user meets it: the real executable in a real X window, on a
// private desktop, against the sandbox. The cases are one walk through a session and
// run in order, sharing the desktop, the sandbox, the data folders and the running
// application.

#include "DesktopSession.h"
#include "sandbox/Sandbox.h"

#include <QtTest>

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
            QFAIL(qPrintable(QStringLiteral("timed out: %1\n%2").arg(what, app->problems().join('\n')))); \
        }                                                                                           \
    } while (false)

class EndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void signInAsListener();
    void playFromOwnAudio();
    void playlistOnPlayerPage();

private:
    bool startApplication();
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
    // Notices with the error glyph the walk causes on purpose.
    QStringList expectedProblems;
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

void EndToEndTest::cleanup() {
    if (app && app->isRunning())
        QCOMPARE(app->problems(), expectedProblems);
}

void EndToEndTest::cleanupTestCase() {
    if (app && app->isRunning()) {
        app->close();
        app->waitForExit();
    }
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

    // The own audio page lists the user's tracks, in the service's order.
    const QList<sandbox::Track> tracks = service->userTracks();
    WAIT_FOR(app->property("AudioList", "count").toInt() == tracks.size(), "the own tracks listed");
    for (int i = 0; i < 3; ++i)
        QCOMPARE(rowTitle(QStringLiteral("AudioRow%1").arg(i)), tracks[i].title);
    app->screenshot("own-audio");
}

void EndToEndTest::playFromOwnAudio() {
    const QList<sandbox::Track> tracks = service->userTracks();
    QVERIFY(app->click("AudioRow1"));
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

QTEST_GUILESS_MAIN(EndToEndTest)
#include "tst_e2e.moc"
