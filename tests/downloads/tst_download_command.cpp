/*
 * Runs the player's download button handler against a real player and a loopback server, and
 * checks the lists, the stored file and the notices it leaves. The player, the playlist and the
 * download lists are static and outlive a single test, so the order of the slots matters. play()
 * brings a track to the point where the command can act on it.
 */
#include "../player/PlayerFixture.h"
#include "RangeServer.h"
#include "TestEnvironment.h"
#include "platform/BackgroundDownloader.h"
#include "playback/DownloadTrackHelper.h"
#include "playback/MediaPlayerHelper.h"
#include "playback/PlayerViewModel.h"
#include "service/Lists.h"
#include "service/NotifyChannel.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Zandole::Helpers;
using ViewModels::PlayerViewModel;

// The player's download command, on mpv with the null audio output.
class DownloadCommandTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    // Has to come first: Qt Test runs the slots in this order, and the later ones open the player
    // through play().
    void nothingWhileClosed();
    void downloadsTheCurrentItem();
    void failedStartIsSilent();

private:
    void play(const SDK::Data::AudioTracksPtr& track);

    std::unique_ptr<test::TestEnvironment> m_env;
    std::unique_ptr<test::RangeServer> m_server;
    QByteArray m_tone;
};

void DownloadCommandTest::initTestCase() {
    m_env = std::make_unique<test::TestEnvironment>();
    m_server = std::make_unique<test::RangeServer>();
    m_tone = test::toneWav(30);
    test::ServedFile served;
    served.body = m_tone;
    m_server->serve("/tone.wav", served);
}

// Playback and transfers stop while the server and folders they use still exist; the static lists
// are emptied before the environment goes.
void DownloadCommandTest::cleanupTestCase() {
    MediaPlayerHelper::player().Pause();
    platform::BackgroundDownloader::Shutdown();
    Data::Lists::ActiveDownloads().clear();
    Data::Lists::LocalTracks().clear();
    m_server.reset();
    m_env.reset();
}

void DownloadCommandTest::play(const SDK::Data::AudioTracksPtr& track) {
    MediaPlayerHelper::InitializationPlayer();
    MediaPlayerHelper::SetPlayList({track});
    MediaPlayerHelper::playbackList()->MoveTo(0);
    // Opening a track takes turns of the event loop, so title and state are polled. With the
    // player still Closed the command would do nothing, as nothingWhileClosed() shows.
    QTRY_COMPARE(MediaPlayerHelper::track().Title(), track->title);
    QTRY_VERIFY(MediaPlayerHelper::player().CurrentState() != platform::MediaPlayerState::Closed);
    QVERIFY(MediaPlayerHelper::playbackList()->CurrentItem());
}

void DownloadCommandTest::nothingWhileClosed() {
    PlayerViewModel::DownloadButton_Click(nullptr, nullptr);
    QVERIFY(Data::Lists::ActiveDownloads().isEmpty());
    QVERIFY(DownloadTrackHelper::requestOperations.isEmpty());
}

void DownloadCommandTest::downloadsTheCurrentItem() {
    auto playing = test::makeTrack("11", m_server->url("/tone.wav"), "7");
    playing->title = "AC/DC: Live?";
    play(playing);
    // Made after play(), so the count below holds only what follows the command.
    QSignalSpy notices(&Zandole::NotifyChannel::NotifyContext(),
                       &Zandole::NotifyElement::NotifyTextChanged);

    PlayerViewModel::DownloadButton_Click(nullptr, nullptr);
    QVERIFY(!MediaPlayerHelper::track().Local()); // the track can no longer be downloaded
    QCOMPARE(Data::Lists::ActiveDownloads().count(), 1);
    const auto download = Data::Lists::ActiveDownloads().at(0);
    QVERIFY(download != playing); // a record of its own
    QCOMPARE(download->aid, platform::OptionalText("11"));
    QCOMPARE(download->title, platform::OptionalText("AC/DC: Live?"));
    QCOMPARE(download->artist, playing->artist);
    QCOMPARE(download->url, playing->url);
    QCOMPARE(download->duration, playing->duration);
    QCOMPARE(download->owner_id, platform::OptionalText("7"));

    // The record joins the saved tracks once the transfer has ended, so file and length can be
    // read after this wait.
    QTRY_VERIFY(Data::Lists::LocalTracks().snapshot().contains(download));
    // The slash, colon and question mark are dropped, and the ending is .mp3 although the body is
    // a WAV tone.
    QCOMPARE(download->file->Path(), m_env->musicFolder() + "/Zandole Cache/ACDC Live.mp3");
    QCOMPARE(download->length, qint64(m_tone.size()));
    QCOMPARE(notices.count(), 1);
}

void DownloadCommandTest::failedStartIsSilent() {
    auto playing = test::makeTrack("12", m_server->url("/tone.wav"), "7");
    playing->title = "Song";
    play(playing);
    // A file where the cache folder should be: no track file can be made.
    const QString cache = m_env->musicFolder() + "/Zandole Cache";
    // The folder left by the test before is removed; mkpath keeps the parent there, without which
    // the blocking file could not be made.
    QVERIFY(QDir(cache).removeRecursively());
    QVERIFY(QDir().mkpath(m_env->musicFolder()));
    QFile taken(cache);
    QVERIFY(taken.open(QIODevice::WriteOnly));
    taken.close();
    QSignalSpy notices(&Zandole::NotifyChannel::NotifyContext(),
                       &Zandole::NotifyElement::NotifyTextChanged);
    PlayerViewModel::DownloadButton_Click(nullptr, nullptr);
    QVERIFY(Data::Lists::ActiveDownloads().isEmpty());
    // The command has ended: a notice would have been posted by now.
    QCOMPARE(notices.count(), 0);
}

QTEST_GUILESS_MAIN(DownloadCommandTest)
#include "tst_download_command.moc"
