/*
 * Drives the player's media controls from outside, over the session bus, and checks both
 * directions: commands from playerctl and dbus-send must move the player, and changes in the
 * player must show in the properties and signals a client sees. The tests share the player behind
 * MediaPlayerHelper, so those that need a known start call startPaused, and volumes or buttons
 * they change are set back at the end. The service answers on the thread that runs the tests, so a
 * client process is waited for while events are still being handled. One run has a bus and another
 * has none, and m_bus decides which tests are skipped.
 */
#include "PlayerFixture.h"
#include "TestEnvironment.h"
#include "playback/MediaPlayerHelper.h"

#include <QDBusConnection>
#include <QProcess>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace Zandole::Helpers;
using platform::MediaPlayerState;

// The system media controls as an MPRIS service, driven by playerctl inside a private
// D-Bus session (ZANDOLE_EXPECT_BUS=1), and without any bus.
class MprisTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void withoutBusPlaybackStillWorks();
    void controlsNeedNoWaitForTheUiThread();
    void playerctlReadsStatusAndMetadata();
    void playerctlCommandsMoveThePlayer();
    void seeksAreReported();
    void stopStopsAndPlayStartsAgain();
    void canControlIsNeverAnnounced();
    void volumeFromTheControlsReachesNowPlaying();
    void volumeThatIsNoNumberIsRefused_data();
    void volumeThatIsNoNumberIsRefused();
    void disabledButtonsDoNothing();
    void secondPlayerTakesASuffixedName();

signals:
    // Relays the Seeked signal from the bus, so that a QSignalSpy on this object can count it.
    void seekedOnBus(qlonglong position);

public slots:
    // PropertiesChanged is shared by all interfaces of the object path, so the names are collected
    // for the player interface alone.
    void propertiesChangedOnBus(const QString& interfaceName, const QVariantMap& changed,
                                const QStringList&) {
        if (interfaceName == QLatin1String("org.mpris.MediaPlayer2.Player"))
            m_announced += changed.keys();
    }

private:
    QString playerctl(const QStringList& arguments);
    void startPaused(int index);

    // Taken from the environment rather than probed: a run that promises a bus and has none fails
    // instead of skipping its tests.
    bool m_bus = false;
    QStringList m_announced;
    std::unique_ptr<test::TestEnvironment> m_env;
    // Holds the sound file that the tracks refer to by path, so it has to last as long as they are
    // played.
    QTemporaryDir m_files;
    SDK::Data::AudioTrackList m_tracks;
};

void MprisTest::initTestCase() {
    m_bus = qgetenv("ZANDOLE_EXPECT_BUS") == "1";
    m_env = std::make_unique<test::TestEnvironment>();
    // Two minutes leave room for the seeks to 10 and 30 seconds and give the length that the
    // metadata test expects.
    QVERIFY(test::writeFile(m_files.filePath("long.wav"), test::toneWav(120)));
    for (int i = 0; i < 3; ++i) {
        // The tracks have no address and play from the local file. They share that file and differ
        // by number, which makes their titles "Title 0" to "Title 2".
        auto t = test::makeTrack(QString::number(i), std::nullopt);
        t->file = std::make_shared<platform::StorageFile>(m_files.filePath("long.wav"));
        m_tracks.append(t);
    }
}

// Runs one playerctl command against this application's player and returns what it printed. Its
// error output is left out, so a command that fails without printing to standard output gives an
// empty text.
QString MprisTest::playerctl(const QStringList& arguments) {
    QProcess process;
    process.start("playerctl", QStringList{"--player=zandole"} + arguments);
    // The service answers on this thread: keep its events flowing while playerctl runs.
    // The process's end can be taken in by processEvents, after which waitForFinished
    // answers false for ever: the state says when it has ended.
    while (process.state() != QProcess::NotRunning) {
        // Waits in slices of 10 ms, so that a request from playerctl is soon answered by the line
        // below.
        process.waitForFinished(10);
        QCoreApplication::processEvents();
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Brings the shared player to a known state: the list loaded, the track at the index current, its
// source opened and playback paused.
void MprisTest::startPaused(int index) {
    MediaPlayerHelper::InitializationPlayer();
    MediaPlayerHelper::SetPlayList(m_tracks);
    const auto item = MediaPlayerHelper::playbackList()->MoveTo(index);
    // The duration is waited for first because tests read it as the track length and seek within
    // it.
    QTRY_VERIFY(item->Source()->Duration().has_value());
    QTRY_COMPARE(MediaPlayerHelper::player().CurrentState(), MediaPlayerState::Paused);
}

void MprisTest::withoutBusPlaybackStillWorks() {
    if (m_bus)
        QSKIP("a session bus is present");
    startPaused(0);
    // Without a bus there is no name to own, and the optional stays empty.
    QVERIFY(!MediaPlayerHelper::player().SystemMediaTransportControls().BusName());
    MediaPlayerHelper::player().Play();
    QTRY_COMPARE(MediaPlayerHelper::player().CurrentState(), MediaPlayerState::Playing);
    MediaPlayerHelper::player().Pause();
}

void MprisTest::controlsNeedNoWaitForTheUiThread() {
    // The first use of a player's controls from the media event thread, while the UI
    // thread waits for that thread: nothing may wait for the UI thread in turn.
    platform::MediaPlayer player;
    QSemaphore done;
    platform::MediaEventThread::Post([&] {
        player.SystemMediaTransportControls().setIsEnabled(true);
        done.release();
    });
    // Blocks this thread without running its event loop. If the work on the media thread needed an
    // answer from here, it could not get one and the five seconds would run out.
    QVERIFY(done.tryAcquire(1, 5000));
    QVERIFY(player.SystemMediaTransportControls().IsEnabled());
}

void MprisTest::playerctlReadsStatusAndMetadata() {
    if (!m_bus)
        QSKIP("no session bus");
    startPaused(1);
    // The first player gets the plain name, the one that playerctl's --player=zandole looks for.
    QCOMPARE(MediaPlayerHelper::player().SystemMediaTransportControls().BusName(),
             platform::OptionalText("org.mpris.MediaPlayer2.zandole"));
    QTRY_COMPARE(playerctl({"status"}), QStringLiteral("Paused"));
    QCOMPARE(playerctl({"metadata", "xesam:title"}), QStringLiteral("Title 1"));
    QCOMPARE(playerctl({"metadata", "xesam:artist"}), QStringLiteral("Artist 1"));
    // An object path, printed quoted.
    // Under the application's own path, not the reserved /org/mpris.
    QVERIFY(playerctl({"metadata", "mpris:trackid"}).startsWith("'/org/zandole/track/"));
    // MPRIS counts in microseconds: 120 s times 1,000,000.
    QCOMPARE(playerctl({"metadata", "mpris:length"}), QStringLiteral("120000000"));
}

void MprisTest::playerctlCommandsMoveThePlayer() {
    if (!m_bus)
        QSKIP("no session bus");
    startPaused(0);
    platform::MediaPlayer& player = MediaPlayerHelper::player();
    // The same command toggles: it starts the paused player here and pauses it again below. The
    // state is polled since it may follow a little after the command has returned.
    playerctl({"play-pause"});
    QTRY_COMPARE(player.CurrentState(), MediaPlayerState::Playing);
    QTRY_COMPARE(playerctl({"status"}), QStringLiteral("Playing"));
    playerctl({"play-pause"});
    QTRY_COMPARE(player.CurrentState(), MediaPlayerState::Paused);

    playerctl({"next"});
    // Compared without a retry: the move has to be done by the time playerctl ends, while the
    // title it reports may follow later.
    QCOMPARE(MediaPlayerHelper::playbackList()->CurrentItemIndex(), 1);
    QTRY_COMPARE(playerctl({"metadata", "xesam:title"}), QStringLiteral("Title 1"));
    playerctl({"previous"});
    QCOMPARE(MediaPlayerHelper::playbackList()->CurrentItemIndex(), 0);

    playerctl({"volume", "0.3"});
    QCOMPARE(player.Volume(), 0.3);
    // The shared player goes back to full volume. This scale runs to 100, the one on the bus to 1.
    MediaPlayerHelper::track().setVolume(100);
}

void MprisTest::seeksAreReported() {
    if (!m_bus)
        QSKIP("no session bus");
    startPaused(0);
    QSignalSpy seeked(this, SIGNAL(seekedOnBus(qlonglong)));
    // Subscribes to the application's own service by name, so the signal takes the way it would
    // take to another client.
    QVERIFY(QDBusConnection::sessionBus().connect(
        "org.mpris.MediaPlayer2.zandole", "/org/mpris/MediaPlayer2",
        "org.mpris.MediaPlayer2.Player", "Seeked", this, SIGNAL(seekedOnBus(qlonglong))));
    MediaPlayerHelper::player().setPosition(10);
    QTRY_COMPARE(seeked.size(), 1);
    // The position is set in seconds and reported in microseconds, so 10 becomes 10,000,000; half
    // a second either way is allowed.
    QVERIFY(qAbs(seeked.at(0).at(0).toLongLong() - 10'000'000) < 500'000);
    QVERIFY(qAbs(playerctl({"position"}).toDouble() - 10.0) < 0.5);
}

// The player has no stopped state of its own in this test: stop leaves it paused near the start,
// while the bus reports "Stopped".
void MprisTest::stopStopsAndPlayStartsAgain() {
    if (!m_bus)
        QSKIP("no session bus");
    startPaused(0);
    platform::MediaPlayer& player = MediaPlayerHelper::player();
    player.setPosition(30);
    player.Play();
    QTRY_COMPARE(playerctl({"status"}), QStringLiteral("Playing"));

    playerctl({"stop"});
    QTRY_COMPARE(player.CurrentState(), MediaPlayerState::Paused);
    QTRY_VERIFY(player.Position() < 1.0);
    QTRY_COMPARE(playerctl({"status"}), QStringLiteral("Stopped"));
    // Stop keeps the current track, so the play that follows starts the same one again.
    QCOMPARE(MediaPlayerHelper::playbackList()->CurrentItemIndex(), 0);

    playerctl({"play"});
    QTRY_COMPARE(player.CurrentState(), MediaPlayerState::Playing);
    QTRY_COMPARE(playerctl({"status"}), QStringLiteral("Playing"));
    player.Pause();
}

void MprisTest::canControlIsNeverAnnounced() {
    if (!m_bus)
        QSKIP("no session bus");
    QVERIFY(QDBusConnection::sessionBus().connect(
        "org.mpris.MediaPlayer2.zandole", "/org/mpris/MediaPlayer2",
        "org.freedesktop.DBus.Properties", "PropertiesChanged", this,
        SLOT(propertiesChangedOnBus(QString, QVariantMap, QStringList))));
    // Drops names collected before, so that just the two switches below can add any.
    m_announced.clear();
    auto& controls = MediaPlayerHelper::player().SystemMediaTransportControls();
    controls.setIsEnabled(false);
    controls.setIsEnabled(true);
    // Waiting for a property that does change shows that the announcements have arrived; without
    // it the absence of CanControl would prove nothing.
    QTRY_VERIFY(m_announced.contains("CanPlay"));
    QVERIFY(!m_announced.contains("CanControl"));
    // It never changes: true, with the controls enabled or not.
    QProcess gdbus;
    gdbus.start("gdbus",
                {"call", "--session", "--dest", "org.mpris.MediaPlayer2.zandole", "--object-path",
                 "/org/mpris/MediaPlayer2", "--method", "org.freedesktop.DBus.Properties.Get",
                 "org.mpris.MediaPlayer2.Player", "CanControl"});
    while (!gdbus.waitForFinished(10))
        QCoreApplication::processEvents();
    // gdbus prints the reply as a tuple with one variant in it.
    QCOMPARE(QString::fromUtf8(gdbus.readAllStandardOutput()).trimmed(),
             QStringLiteral("(<true>,)"));
}

void MprisTest::volumeFromTheControlsReachesNowPlaying() {
    if (!m_bus)
        QSKIP("no session bus");
    startPaused(0);
    NowAudio& now = MediaPlayerHelper::track();
    // Created after startPaused, so it counts from the volume command on.
    QSignalSpy notified(&now, &NowAudio::VolumeChanged);
    playerctl({"volume", "0.3"});
    // 0.3 on the bus is 30 in the now-playing state.
    QTRY_COMPARE(now.Volume(), 30.0);
    QCOMPARE(MediaPlayerHelper::player().Volume(), 0.3);
    QCOMPARE(notified.size(), 1);

    // A volume set through the now-playing state is not echoed back.
    now.setVolume(80);
    // Gives an echo from the player the time to arrive before the signals are counted.
    test::drainMediaEvents();
    QCOMPARE(now.Volume(), 80.0);
    // One signal came from the bus command and one from setVolume(80); an echo would make a third.
    QCOMPARE(notified.size(), 2);
    now.setVolume(100);
}

void MprisTest::volumeThatIsNoNumberIsRefused_data() {
    QTest::addColumn<QString>("sent"); // as dbus-send reads a double
    QTest::addColumn<double>("volume");
    // The refused rows expect 0.3, the volume the test sets before it sends anything.
    QTest::newRow("nan") << "nan" << 0.3;
    QTest::newRow("infinity") << "inf" << 0.3;
    QTest::newRow("minus infinity") << "-inf" << 0.3;
    QTest::newRow("a number is taken") << "0.6" << 0.6;
    // Too large is still a number, so 1.5 is taken and cut to 1.0 instead of being refused.
    QTest::newRow("above full, clamped") << "1.5" << 1.0;
}

// The Volume property set over the bus, as any client may: a value that is no finite
// number leaves the volume as it was, in the player and in the now-playing state.
void MprisTest::volumeThatIsNoNumberIsRefused() {
    if (!m_bus)
        QSKIP("no session bus");
    QFETCH(QString, sent);
    QFETCH(double, volume);
    startPaused(0);
    NowAudio& now = MediaPlayerHelper::track();
    now.setVolume(30);
    // Lets the starting volume settle, so that nothing still under way from it mixes with the
    // value sent next.
    test::drainMediaEvents();
    QProcess dbusSend;
    dbusSend.start("dbus-send",
                   {"--session", "--print-reply", "--dest=org.mpris.MediaPlayer2.zandole",
                    "/org/mpris/MediaPlayer2", "org.freedesktop.DBus.Properties.Set",
                    "string:org.mpris.MediaPlayer2.Player", "string:Volume",
                    "variant:double:" + sent});
    while (dbusSend.state() != QProcess::NotRunning) {
        dbusSend.waitForFinished(10);
        QCoreApplication::processEvents();
    }
    // With --print-reply dbus-send waits for the answer and fails on an error reply, so a refused
    // value must still be answered normally.
    QCOMPARE(dbusSend.exitCode(), 0);
    // Runs what the request may have set off on both threads, so that a value wrongly let through
    // would show in the comparison.
    test::drainMediaEvents();
    QCoreApplication::processEvents();
    QCOMPARE(MediaPlayerHelper::player().Volume(), volume);
    QTRY_COMPARE(now.Volume(), volume * 100);
    now.setVolume(100);
}

void MprisTest::disabledButtonsDoNothing() {
    if (!m_bus)
        QSKIP("no session bus");
    startPaused(0);
    auto& controls = MediaPlayerHelper::player().SystemMediaTransportControls();
    controls.setIsNextEnabled(false);
    controls.setIsPlayEnabled(false);
    playerctl({"next"});
    playerctl({"play"});
    // That nothing happened can be claimed only after the media thread has worked off what the two
    // commands may have posted.
    test::drainMediaEvents();
    QCOMPARE(MediaPlayerHelper::playbackList()->CurrentItemIndex(), 0);
    QCOMPARE(MediaPlayerHelper::player().CurrentState(), MediaPlayerState::Paused);
    // The player is shared, so buttons left disabled would make later commands fail.
    MediaPlayerHelper::InitializationPlayer(); // enables them again
    QVERIFY(controls.IsNextEnabled() && controls.IsPlayEnabled());
}

void MprisTest::secondPlayerTakesASuffixedName() {
    if (!m_bus)
        QSKIP("no session bus");
    // Asking for the first player's controls makes sure it holds the plain name, also when this
    // test runs alone.
    MediaPlayerHelper::player().SystemMediaTransportControls();
    platform::MediaPlayer other;
    const auto name = other.SystemMediaTransportControls().BusName();
    QVERIFY(name);
    // The plain name is taken, so the second player adds the process id, which keeps it apart from
    // other running copies too.
    QCOMPARE(*name, QStringLiteral("org.mpris.MediaPlayer2.zandole.instance%1")
                        .arg(QCoreApplication::applicationPid()));
}

QTEST_MAIN(MprisTest)
#include "tst_mpris.moc"
