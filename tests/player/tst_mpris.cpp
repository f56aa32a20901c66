#include "PlayerFixture.h"
#include "TestEnvironment.h"
#include "playback/MediaPlayerHelper.h"

#include <QProcess>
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
    void playerctlReadsStatusAndMetadata();
    void playerctlCommandsMoveThePlayer();
    void disabledButtonsDoNothing();
    void secondPlayerTakesASuffixedName();

private:
    QString playerctl(const QStringList& arguments);
    void startPaused(int index);

    bool m_bus = false;
    std::unique_ptr<test::TestEnvironment> m_env;
    QTemporaryDir m_files;
    SDK::Data::AudioTrackList m_tracks;
};

void MprisTest::initTestCase() {
    m_bus = qgetenv("ZANDOLE_EXPECT_BUS") == "1";
    m_env = std::make_unique<test::TestEnvironment>();
    QVERIFY(test::writeFile(m_files.filePath("long.wav"), test::toneWav(120)));
    for (int i = 0; i < 3; ++i) {
        auto t = test::makeTrack(QString::number(i), std::nullopt);
        t->file = std::make_shared<platform::StorageFile>(m_files.filePath("long.wav"));
        m_tracks.append(t);
    }
}

QString MprisTest::playerctl(const QStringList& arguments) {
    QProcess process;
    process.start("playerctl", QStringList{"--player=zandole"} + arguments);
    // The service answers on this thread: keep its events flowing while playerctl runs.
    while (!process.waitForFinished(10))
        QCoreApplication::processEvents();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

void MprisTest::startPaused(int index) {
    MediaPlayerHelper::InitializationPlayer();
    MediaPlayerHelper::SetPlayList(m_tracks);
    MediaPlayerHelper::playbackList()->MoveTo(index);
    QTRY_COMPARE(MediaPlayerHelper::player().CurrentState(), MediaPlayerState::Paused);
    QTRY_VERIFY(MediaPlayerHelper::player().NaturalDuration() > 0);
}

void MprisTest::withoutBusPlaybackStillWorks() {
    if (m_bus)
        QSKIP("a session bus is present");
    startPaused(0);
    QVERIFY(!MediaPlayerHelper::player().SystemMediaTransportControls().BusName());
    MediaPlayerHelper::player().Play();
    QTRY_COMPARE(MediaPlayerHelper::player().CurrentState(), MediaPlayerState::Playing);
    MediaPlayerHelper::player().Pause();
}

void MprisTest::playerctlReadsStatusAndMetadata() {
    if (!m_bus)
        QSKIP("no session bus");
    startPaused(1);
    QCOMPARE(MediaPlayerHelper::player().SystemMediaTransportControls().BusName(),
             platform::OptionalText("org.mpris.MediaPlayer2.zandole"));
    QTRY_COMPARE(playerctl({"status"}), QStringLiteral("Paused"));
    QCOMPARE(playerctl({"metadata", "xesam:title"}), QStringLiteral("Title 1"));
    QCOMPARE(playerctl({"metadata", "xesam:artist"}), QStringLiteral("Artist 1"));
    // An object path, printed quoted.
    QVERIFY(playerctl({"metadata", "mpris:trackid"})
                .startsWith("'/org/mpris/MediaPlayer2/zandole/track/"));
    QCOMPARE(playerctl({"metadata", "mpris:length"}), QStringLiteral("120000000"));
}

void MprisTest::playerctlCommandsMoveThePlayer() {
    if (!m_bus)
        QSKIP("no session bus");
    startPaused(0);
    platform::MediaPlayer& player = MediaPlayerHelper::player();
    playerctl({"play-pause"});
    QTRY_COMPARE(player.CurrentState(), MediaPlayerState::Playing);
    QTRY_COMPARE(playerctl({"status"}), QStringLiteral("Playing"));
    playerctl({"play-pause"});
    QTRY_COMPARE(player.CurrentState(), MediaPlayerState::Paused);

    playerctl({"next"});
    QCOMPARE(MediaPlayerHelper::playbackList()->CurrentItemIndex(), 1);
    QTRY_COMPARE(playerctl({"metadata", "xesam:title"}), QStringLiteral("Title 1"));
    playerctl({"previous"});
    QCOMPARE(MediaPlayerHelper::playbackList()->CurrentItemIndex(), 0);

    playerctl({"volume", "0.3"});
    QCOMPARE(player.Volume(), 0.3);
    player.setVolume(1.0);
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
    QTest::qWait(200);
    QCOMPARE(MediaPlayerHelper::playbackList()->CurrentItemIndex(), 0);
    QCOMPARE(MediaPlayerHelper::player().CurrentState(), MediaPlayerState::Paused);
    MediaPlayerHelper::InitializationPlayer(); // enables them again
    QVERIFY(controls.IsNextEnabled() && controls.IsPlayEnabled());
}

void MprisTest::secondPlayerTakesASuffixedName() {
    if (!m_bus)
        QSKIP("no session bus");
    MediaPlayerHelper::player().SystemMediaTransportControls();
    platform::MediaPlayer other;
    const auto name = other.SystemMediaTransportControls().BusName();
    QVERIFY(name);
    QCOMPARE(*name, QStringLiteral("org.mpris.MediaPlayer2.zandole.instance%1")
                        .arg(QCoreApplication::applicationPid()));
}

QTEST_MAIN(MprisTest)
#include "tst_mpris.moc"
