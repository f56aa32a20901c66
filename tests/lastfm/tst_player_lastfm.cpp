/*
 * Drives the static MediaPlayerHelper through playlist items and checks which scrobbles and image
 * requests reach a local sandbox, and what ends up in the local folder and the tile file. init()
 * stores a valid session key, play() selects an item and waits until it is current, and
 * tickPastHalf() fakes the playback position and runs the timer's handler directly. Results come
 * back asynchronously, so the tests poll with QTRY macros before they count requests. The player
 * outlives a test, so cleanup() pauses it before the environment goes.
 */
#include "TestEnvironment.h"
#include "platform/ApplicationData.h"
#include "platform/BlockingIoPool.h"
#include "platform/Configuration.h"
#include "platform/TileUpdateManager.h"
#include "playback/MediaPlayerHelper.h"
#include "sandbox/Sandbox.h"
#include "service/LastFmAcc.h"

#include <QFile>
#include <QtTest>

namespace Zandole::Helpers {
// Reaches the timer's tick without waiting for the timer.
struct MediaPlayerHelperTestAccess {
    static void tick() { MediaPlayerHelper::playTimer_Tick(); }
};
} // namespace Zandole::Helpers

using namespace Zandole::Helpers;

// Scrobbling and artwork as the player drives them, against the stand-in service.
class PlayerLastFmTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void oneScrobblePerItemChange();
    void refusedScrobbleIsNotRepeated();
    void artworkIsFetchedOnceAndCached();

private:
    SDK::Data::AudioTrackList playlist() const;
    void play(int index);
    // A tick that finds the current item played past its half.
    void tickPastHalf();

    std::unique_ptr<sandbox::Sandbox> m_sandbox;
    std::unique_ptr<test::TestEnvironment> m_env;
};

void PlayerLastFmTest::initTestCase() {
    m_sandbox = std::make_unique<sandbox::Sandbox>();
}

void PlayerLastFmTest::init() {
    m_sandbox->reset();
    m_env = std::make_unique<test::TestEnvironment>();
    qputenv("ZANDOLE_TILE_FILE", (m_env->path() + "/cache/tile.xml").toUtf8());
    platform::Configuration::SetCurrent(m_sandbox->configuration());
    // The object is gone when init() returns, yet the scrobbles carry this key, so the setters
    // store the values outside it.
    SDK::LastFmAcc account;
    account.setScrobble(true);
    account.setKey(m_sandbox->lastFmSessionKey());
}

void PlayerLastFmTest::cleanup() {
    MediaPlayerHelper::player().Pause();
    MediaPlayerHelper::timelineFocusFlag = false;
    qunsetenv("ZANDOLE_TILE_FILE");
    m_env.reset();
}

// Builds new records on each call from at most the first three catalogue entries. The list a test
// holds and the one play() hands over are therefore different objects with equal contents, so the
// tests compare texts, not pointers.
SDK::Data::AudioTrackList PlayerLastFmTest::playlist() const {
    SDK::Data::AudioTrackList list;
    for (const sandbox::Track& t : m_sandbox->catalogue().mid(0, 3)) {
        auto track = std::make_shared<SDK::Data::AudioTracks>();
        track->aid = t.aid;
        track->owner_id = t.ownerId;
        track->artist = t.artist;
        track->title = t.title;
        track->duration = QString::number(t.duration);
        track->url = t.url;
        list.append(track);
    }
    return list;
}

void PlayerLastFmTest::play(int index) {
    const auto list = playlist();
    MediaPlayerHelper::InitializationPlayer();
    MediaPlayerHelper::SetPlayList(list);
    MediaPlayerHelper::playbackList()->MoveTo(index);
    QTRY_COMPARE(MediaPlayerHelper::track().Title(), list.at(index)->title);
}

void PlayerLastFmTest::tickPastHalf() {
    MediaPlayerHelper::timelineFocusFlag = true;
    // 150 of 200 is 75 percent, clear of the halfway mark at 100.
    MediaPlayerHelper::track().setThumbMax(200.0);
    MediaPlayerHelper::track().setThumbValue(150.0);
    MediaPlayerHelperTestAccess::tick();
}

void PlayerLastFmTest::oneScrobblePerItemChange() {
    const auto list = playlist();
    play(0);
    // A reference to the one NowAudio the player keeps updating, so it shows the second item after
    // MoveTo(1) as well.
    NowAudio& now = MediaPlayerHelper::track();
    QCOMPARE(now.Scrobbled(), ScrobbleStatus::No);
    tickPastHalf();
    QTRY_COMPARE(now.Scrobbled(), ScrobbleStatus::Success);
    // Success is already set, so these two ticks must send nothing; the five ticks in this test
    // make two scrobbles.
    tickPastHalf();
    tickPastHalf();

    MediaPlayerHelper::playbackList()->MoveTo(1);
    QTRY_COMPARE(now.Title(), list.at(1)->title);
    // The change of item puts the status back to No, which is what lets the second track be sent.
    QCOMPARE(now.Scrobbled(), ScrobbleStatus::No);
    tickPastHalf();
    QTRY_COMPARE(now.Scrobbled(), ScrobbleStatus::Success);
    tickPastHalf();
    QCoreApplication::processEvents();

    const auto scrobbles = m_sandbox->scrobbles();
    QCOMPARE(scrobbles.size(), size_t(2));
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(scrobbles[i].artist, *list.at(i)->artist);
        QCOMPARE(scrobbles[i].track, *list.at(i)->title);
        QCOMPARE(scrobbles[i].sessionKey, m_sandbox->lastFmSessionKey());
        QVERIFY(scrobbles[i].accepted);
        const qint64 sent = scrobbles[i].timestamp.toLongLong();
        QVERIFY(qAbs(sent - QDateTime::currentSecsSinceEpoch()) < 60);
    }
}

void PlayerLastFmTest::refusedScrobbleIsNotRepeated() {
    // Replaces the valid key from init() before playback starts, so the sandbox turns the scrobble
    // down.
    SDK::LastFmAcc().setKey("not-a-session");
    play(2);
    NowAudio& now = MediaPlayerHelper::track();
    tickPastHalf();
    QTRY_COMPARE(now.Scrobbled(), ScrobbleStatus::Error);
    // Error ends the attempts for this item just as Success does: the count stays at one.
    tickPastHalf();
    QCoreApplication::processEvents();
    QCOMPARE(m_sandbox->scrobbles().size(), size_t(1));
    QVERIFY(!m_sandbox->scrobbles()[0].accepted);
}

void PlayerLastFmTest::artworkIsFetchedOnceAndCached() {
    const auto list = playlist();
    play(0);
    NowAudio& now = MediaPlayerHelper::track();
    const QString cached = m_env->localFolder() + '/' + *list.at(0)->artist + ".png";
    // Two requests in a row on the shared blocking pool, under the sanitizers on a busy
    // machine: more than the default five seconds may pass.
    QTRY_COMPARE_WITH_TIMEOUT(now.Image(), platform::OptionalText(cached), 20000);
    QFile image(cached);
    QVERIFY(image.open(QIODevice::ReadOnly));
    // The first four bytes of the PNG signature show that image data was stored, not an error
    // page.
    QVERIFY(image.readAll().startsWith("\x89PNG"));
    QVERIFY(QFile::exists(m_env->localFolder() + "/default.png"));
    QFile tile(platform::TileUpdater::FilePath());
    QTRY_VERIFY(tile.exists());
    QVERIFY(tile.open(QIODevice::ReadOnly));
    const QString tileXml = QString::fromUtf8(tile.readAll());
    QVERIFY(tileXml.contains("src='" + cached + "'"));

    // The second time the artist's image comes from the folder, without a search.
    m_sandbox->clearRequests();
    play(0);
    QTRY_COMPARE(now.Image(), platform::OptionalText(cached));
    // Any lookup would run on the blocking I/O pool: once it is idle, all were made.
    platform::BlockingIoPool::Instance()->waitForDone();
    QCoreApplication::processEvents();
    for (const auto& request : m_sandbox->requests())
        QVERIFY2(!request.rawQuery.contains("artist.search"), request.rawQuery.constData());
}

QTEST_GUILESS_MAIN(PlayerLastFmTest)
#include "tst_player_lastfm.moc"
