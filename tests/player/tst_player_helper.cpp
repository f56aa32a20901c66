/*
 * Checks how the playback helper, its now-playing state and the player commands work together,
 * with tracks streamed from a local HTTP server. The usual path is startPaused, then a command or
 * a timer tick, then a look at the player, the list and the now-playing state. Player, list, timer
 * and now-playing state are static and outlive each test, so init and cleanup reset what a test
 * may have changed. Rules that depend on the position are tested by writing the displayed values
 * by hand and calling the tick directly.
 */
#include "PlayerFixture.h"
#include "TestEnvironment.h"
#include "TestHttpServer.h"
#include "platform/ApplicationData.h"
#include "platform/Configuration.h"
#include "platform/DispatcherTimer.h"
#include "playback/MediaPlayerHelper.h"
#include "playback/PlayerViewModel.h"
#include "sandbox/Sandbox.h"
#include "service/NotifyChannel.h"
#include "service/UserData.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <thread>

namespace Zandole::Helpers {
// Reaches the timer's tick and its scrobble call without waiting for the timer.
struct MediaPlayerHelperTestAccess {
    static void tick() { MediaPlayerHelper::playTimer_Tick(); }
    // The stored function is static, so a lambda that refers to a test's locals must be taken out
    // again before that test returns; passing nullptr does that.
    static void setScrobbleCall(std::function<void()> call) {
        MediaPlayerHelper::scrobbleCall = std::move(call);
    }
};
} // namespace Zandole::Helpers

using namespace Zandole::Helpers;
using platform::MediaPlayerState;
using SDK::Data::AudioTrackList;
using ViewModels::PlayerViewModel;

namespace {

// The icons are single characters from Unicode's private use area, so what they look like depends
// on the font.
const QString playingIcon = QString(QChar(0xE103));
const QString notPlayingIcon = QString(QChar(0xE102));
const QString addedIcon = QString(QChar(0xE10B));

// A stand-in for the pressed toggle button: the commands read its "checked".
class Toggle : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool checked MEMBER checked)
public:
    explicit Toggle(bool value)
        : checked(value) {}
    bool checked;
};

} // namespace

// The timer, the repeat and scrobble rules and the player commands, on real mpv with
// the null output in real time (a 200 s tone does not end during a test).
class PlayerHelperTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void commandsDoNothingWhileClosed();
    void nowAudioDefaultsAndNotifications();
    void timerShowsPositionAndDuration();
    void heldThumbFreezesTheDisplay();
    void repeatOneRestartsNearTheEnd_data();
    void repeatOneRestartsNearTheEnd();
    void scrobbleTrigger_data();
    void scrobbleTrigger();
    void laterInitializationsKeepOneTimerAndHandlers();
    void playNextPreviousShuffleRepeat();
    void playDoesNothingWhileOpening();
    void addCommand();

private:
    AudioTrackList tracks(const QString& prefix, int count = 3) const;
    AudioTrackList tracksNamed(const QString& prefix, int count) const;
    // Counts data rows over the whole run, not per test function. It is mutable because tracks()
    // is const.
    mutable int m_rows = 0;
    void startPaused(const AudioTrackList& list, int index);

    std::unique_ptr<test::TestEnvironment> m_env;
    // What the server's handler reads, declared before the server so that they outlive
    // it: the player may still be reading a stream when the test object goes.
    QByteArray m_tone;
    // Atomic, so that the server's handler may read it on a thread other than the one the test
    // writes it from. Zero means an immediate reply.
    std::atomic<int> m_delayMs{0};
    std::unique_ptr<test::TestHttpServer> m_server;
    QTemporaryDir m_files;
    // Filled by the connection made in initTestCase and emptied by init, so a test sees its own
    // notices only.
    QStringList m_notices;
};

// Sets up what the whole run shares: tone, file, server and notice connection. The connection is
// made once here, since making it in init would record each notice several times.
void PlayerHelperTest::initTestCase() {
    m_tone = test::toneWav(200);
    QVERIFY(test::writeFile(m_files.filePath("long.wav"), m_tone));
    m_server = std::make_unique<test::TestHttpServer>();
    // The path is ignored: whatever track is asked for, the same 200 s tone comes back, so tracks
    // differ by id, title and URL but not by sound.
    m_server->setHandler([this](const test::RecordedRequest&) -> test::ScriptedReply {
        if (m_delayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(m_delayMs.load()));
        return {200, m_tone, "audio/wav"};
    });
    connect(&Zandole::NotifyChannel::NotifyContext(), &Zandole::NotifyElement::NotifyTextChanged,
            this, [this] {
                m_notices.append(
                    Zandole::NotifyChannel::NotifyContext().NotifyText().value_or(QString()));
            });
}

// Qt Test calls this before each test function and before each data row, so a row starts with a
// new environment, the local server as service, a known user and no scrobble call left from the
// row before.
void PlayerHelperTest::init() {
    m_env = std::make_unique<test::TestEnvironment>();
    platform::Configuration config;
    config.restBase = m_server->baseUrl() + "/method/";
    platform::Configuration::SetCurrent(config);
    SDK::UserData::setUserId(QStringLiteral("100"));
    SDK::UserData::setAccessToken(QStringLiteral("tok"));
    m_server->clearRequests();
    m_notices.clear();
    MediaPlayerHelper::timelineFocusFlag = false;
    MediaPlayerHelperTestAccess::setScrobbleCall(nullptr);
}

// Runs after a failed test too, so a check that returns early cannot leave the player running, the
// thumb held or repeat switched on for the next test. The player is paused while the environment
// still exists.
void PlayerHelperTest::cleanup() {
    MediaPlayerHelper::player().Pause();
    MediaPlayerHelper::timelineFocusFlag = false;
    MediaPlayerHelper::track().setRepeat(false);
    m_delayMs = 0;
    m_env.reset();
}

AudioTrackList PlayerHelperTest::tracks(const QString& prefix, int count) const {
    // Rows of one test get tracks of their own, so a row never sees the last row's
    // now-playing state as its own.
    if (QTest::currentDataTag())
        return tracksNamed(prefix + QString::number(++m_rows) + "_", count);
    // Without data rows, prefix "p" gives p0, p1, p2. With rows the counter goes in between: the
    // first row in a run with prefix "r" gives r1_0, r1_1, r1_2, and the next row r2_0 and so on.
    return tracksNamed(prefix, count);
}

// Prefix and number form both the id and the URL path: "c" and 2 give the id "c2", the title
// "Title c2" and a URL ending in /t/c2.wav.
AudioTrackList PlayerHelperTest::tracksNamed(const QString& prefix, int count) const {
    AudioTrackList list;
    for (int i = 0; i < count; ++i)
        list.append(test::makeTrack(prefix + QString::number(i),
                                    m_server->baseUrl() +
                                        QStringLiteral("/t/%1%2.wav").arg(prefix).arg(i)));
    return list;
}

void PlayerHelperTest::startPaused(const AudioTrackList& list, int index) {
    MediaPlayerHelper::InitializationPlayer();
    MediaPlayerHelper::SetPlayList(list);
    MediaPlayerHelper::playbackList()->MoveTo(index);
    // The title is waited for first: the state may still be Paused from the track before, and
    // checking it alone could pass before the new item has taken over.
    QTRY_COMPARE(MediaPlayerHelper::track().Title(), list.at(index)->title);
    QTRY_COMPARE(MediaPlayerHelper::player().CurrentState(), MediaPlayerState::Paused);
}

// Has to stay the first test to use the player, since Closed is its state before a track is
// opened. Qt Test runs the slots in the order of their declaration.
void PlayerHelperTest::commandsDoNothingWhileClosed() {
    QCOMPARE(MediaPlayerHelper::player().CurrentState(), MediaPlayerState::Closed);
    // Checked, so that shuffle and repeat would visibly go on if the commands acted.
    Toggle on(true);
    PlayerViewModel::previosButton_Click(&on, nullptr);
    PlayerViewModel::nextButton_Click(&on, nullptr);
    PlayerViewModel::playButton_Click(&on, nullptr);
    PlayerViewModel::ShuffleButton_Click(&on, nullptr);
    PlayerViewModel::RepeatButton_Click(&on, nullptr);
    PlayerViewModel::AddButton_Click(&on, nullptr);
    test::drainMediaEvents();
    QCOMPARE(MediaPlayerHelper::player().CurrentState(), MediaPlayerState::Closed);
    QVERIFY(!MediaPlayerHelper::track().Shuffle());
    QVERIFY(!MediaPlayerHelper::track().Repeat());
    QVERIFY(!MediaPlayerHelper::playbackList()->ShuffleEnabled());
    QCOMPARE(m_server->requests().size(), size_t(0));
    QVERIFY(m_notices.isEmpty());
}

void PlayerHelperTest::nowAudioDefaultsAndNotifications() {
    NowAudio fresh;
    QCOMPARE(fresh.PlayIcon(), platform::OptionalText(notPlayingIcon));
    QCOMPARE(fresh.Scrobbled(), ScrobbleStatus::No);
    QCOMPARE(fresh.Volume(), 100.0);
    QVERIFY(!fresh.AddIcon() && !fresh.Title() && !fresh.Artist() && !fresh.Image() &&
            !fresh.Owner());
    QVERIFY(!fresh.Shuffle() && !fresh.Repeat() && !fresh.Local() && !fresh.BufferStatus());
    // One comparison covers four fields, each expected to start at 0.
    QCOMPARE(fresh.Bitrate() + fresh.ThumbValue() + fresh.ThumbMax() + fresh.Opacity(), 0.0);

    QSignalSpy spy(&fresh, &NowAudio::PropertyChanged);
    fresh.setTitle(QStringLiteral("x"));
    fresh.setTitle(QStringLiteral("x"));
    // Local reads back the opposite of what was set: true gives false, and false gives true.
    fresh.setLocal(true);
    QCOMPARE(fresh.Local(), false);
    fresh.setLocal(false);
    QCOMPARE(fresh.Local(), true);
    // Two title calls and two Local calls make four, so setting the same title again notifies as
    // well.
    QCOMPARE(spy.size(), 4);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("Title"));
    QCOMPARE(spy.at(3).at(0).toString(), QStringLiteral("Local"));

    QSignalSpy volume(&MediaPlayerHelper::track(), &NowAudio::PropertyChanged);
    MediaPlayerHelper::track().setVolume(50);
    QCOMPARE(MediaPlayerHelper::player().Volume(), 0.5);
    // The change goes on to the player as 50 / 100 = 0.5 and must not come back as a second
    // notification.
    QCOMPARE(volume.size(), 1);
    QCOMPARE(volume.at(0).at(0).toString(), QStringLiteral("Volume"));
    MediaPlayerHelper::track().setVolume(100);
}

void PlayerHelperTest::timerShowsPositionAndDuration() {
    startPaused(tracks("p"), 0);
    MediaPlayerHelper::player().Play();
    NowAudio& now = MediaPlayerHelper::track();
    QTRY_COMPARE(now.PlayIcon(), platform::OptionalText(playingIcon));
    // The display moves once a second, so 3 seconds leave room for several ticks after playback
    // has begun.
    QTRY_VERIFY_WITH_TIMEOUT(now.ThumbValue() > 0, 3000);
    QVERIFY(qAbs(now.ThumbMax() - 200.0) < 0.5);
    MediaPlayerHelper::player().Pause();
    QTRY_COMPARE(now.PlayIcon(), platform::OptionalText(notPlayingIcon));
}

void PlayerHelperTest::heldThumbFreezesTheDisplay() {
    startPaused(tracks("h"), 0);
    MediaPlayerHelper::player().Play();
    NowAudio& now = MediaPlayerHelper::track();
    QTRY_VERIFY_WITH_TIMEOUT(now.ThumbValue() > 0, 3000);
    MediaPlayerHelper::timelineFocusFlag = true;
    // Playback is only seconds into a 200 s tone, so neither 42 nor 84 could come from the player:
    // a tick that wrote to the display would be noticed.
    now.setThumbValue(42.0);
    now.setThumbMax(84.0);
    // Longer than the one-second period, so at least one tick falls into the time the thumb is
    // held.
    QTest::qWait(1300);
    QCOMPARE(now.ThumbValue(), 42.0);
    QCOMPARE(now.ThumbMax(), 84.0);
    MediaPlayerHelper::timelineFocusFlag = false;
    // After release the next tick writes the real position, a few seconds, which is below 42.
    QTRY_VERIFY_WITH_TIMEOUT(now.ThumbValue() < 42.0, 2500);
}

// The limit is one second left, inclusive: 200 - 199 = 1 restarts, 200 - 198.9 = 1.1 does not.
// With length and position both 0 the difference is also within the limit, but an unknown length
// must not count as the end.
void PlayerHelperTest::repeatOneRestartsNearTheEnd_data() {
    QTest::addColumn<double>("duration");
    QTest::addColumn<double>("position");
    QTest::addColumn<bool>("restarts");
    QTest::newRow("one second before the end") << 200.0 << 199.0 << true;
    QTest::newRow("just more than a second before") << 200.0 << 198.9 << false;
    QTest::newRow("length not known yet") << 0.0 << 0.0 << false;
}

void PlayerHelperTest::repeatOneRestartsNearTheEnd() {
    QFETCH(double, duration);
    QFETCH(double, position);
    QFETCH(bool, restarts);
    startPaused(tracks("r"), 1);
    const auto list = MediaPlayerHelper::playbackList();
    // Created after startPaused, so the selection made by its MoveTo is not counted.
    QSignalSpy selected(list.get(), &platform::MediaPlaybackList::ItemSelected);
    MediaPlayerHelper::track().setRepeat(true);
    // Must be set before the two values below, or the running timer could overwrite them with the
    // real length and position.
    MediaPlayerHelper::timelineFocusFlag = true; // the tick works with these values
    MediaPlayerHelper::track().setThumbMax(duration);
    MediaPlayerHelper::track().setThumbValue(position);
    MediaPlayerHelperTestAccess::tick();
    test::drainMediaEvents();
    QCOMPARE(selected.size(), restarts ? 1 : 0);
    // A restart selects the same item again, so the index stays 1 whether or not the row restarts.
    QCOMPARE(list->CurrentItemIndex(), 1);
}

void PlayerHelperTest::scrobbleTrigger_data() {
    QTest::addColumn<int>("setting"); // -1 absent, 0 off, 1 on
    QTest::addColumn<double>("duration");
    QTest::addColumn<double>("position");
    QTest::addColumn<int>("calls");
    // The position must be past half, not at it: 100 of 200 makes no call, 100.5 does.
    QTest::newRow("exactly half") << 1 << 200.0 << 100.0 << 0;
    QTest::newRow("past half") << 1 << 200.0 << 100.5 << 1;
    QTest::newRow("position 0") << 1 << 200.0 << 0.0 << 0;
    // Half of an unknown length is 0, which 5.0 exceeds, so this row fails if the length is not
    // checked as well.
    QTest::newRow("length not known yet") << 1 << 0.0 << 5.0 << 0;
    QTest::newRow("setting absent") << -1 << 200.0 << 150.0 << 0;
    QTest::newRow("setting off") << 0 << 200.0 << 150.0 << 0;
}

void PlayerHelperTest::scrobbleTrigger() {
    QFETCH(int, setting);
    QFETCH(double, duration);
    QFETCH(double, position);
    QFETCH(int, calls);
    // For -1 nothing is written, which keeps the key absent rather than false.
    if (setting >= 0)
        platform::ApplicationData::Current().LocalSettingsContainer().setBool("scrobble",
                                                                              setting == 1);
    startPaused(tracks("s"), 0);
    int made = 0;
    // Set after startPaused, so that the count begins with the track already in place. The call
    // only counts and marks the track as scrobbled; no service is contacted.
    MediaPlayerHelperTestAccess::setScrobbleCall([&made] {
        ++made;
        MediaPlayerHelper::track().setScrobbled(ScrobbleStatus::Success);
    });
    MediaPlayerHelper::timelineFocusFlag = true;
    MediaPlayerHelper::track().setThumbMax(duration);
    MediaPlayerHelper::track().setThumbValue(position);
    MediaPlayerHelperTestAccess::tick();
    MediaPlayerHelperTestAccess::tick(); // once per item change at most
    QCOMPARE(made, calls);
    // The lambda refers to the local counter, so it must not outlive this function. If the check
    // above fails and returns early, init takes it out before the next row.
    MediaPlayerHelperTestAccess::setScrobbleCall(nullptr);
}

void PlayerHelperTest::laterInitializationsKeepOneTimerAndHandlers() {
    auto stored = test::makeTrack("l0", std::nullopt);
    stored->file = std::make_shared<platform::StorageFile>(m_files.filePath("long.wav"));
    MediaPlayerHelper::InitializationPlayer();
    MediaPlayerHelper::InitializationPlayer();
    // This initializes a third time. The timer is looked up as a child of the application object,
    // so a timer added by a repeated call would raise the count there.
    startPaused({stored}, 0);
    QCOMPARE(QCoreApplication::instance()->findChildren<platform::DispatcherTimer*>().size(), 1);

    NowAudio& now = MediaPlayerHelper::track();
    MediaPlayerHelper::player().Play();
    QTRY_COMPARE(now.PlayIcon(), platform::OptionalText(playingIcon));
    // Lets signals still under way from Play arrive before the spy starts, or they would be
    // counted with the pause.
    test::drainMediaEvents();
    QSignalSpy changes(&now, &NowAudio::PlayIconChanged);
    MediaPlayerHelper::player().Pause(); // one state change
    QTRY_COMPARE(now.PlayIcon(), platform::OptionalText(notPlayingIcon));
    test::drainMediaEvents();
    // Handlers connected twice would set the icon twice for the one state change.
    QCOMPARE(changes.size(), 1);

    // The one timer still moves the display once a second.
    MediaPlayerHelper::player().Play();
    QSignalSpy ticks(&now, &NowAudio::ThumbValueChanged);
    QTest::qWait(2100);
    // With one tick a second, 2.1 seconds hold two ticks, or three if the first comes within the
    // first 0.1 s. A second timer would give about four.
    QVERIFY(ticks.size() >= 2 && ticks.size() <= 3);
}

// Starts on the middle one of three tracks, so the indexes run 1, 2, 0 forwards and then back to
// 2, crossing the end of the list in both directions. Play, next and previous work without a
// sender; shuffle and repeat take their new value from the toggle.
void PlayerHelperTest::playNextPreviousShuffleRepeat() {
    startPaused(tracks("c"), 1);
    const auto list = MediaPlayerHelper::playbackList();
    platform::MediaPlayer& player = MediaPlayerHelper::player();
    PlayerViewModel::playButton_Click(nullptr, nullptr);
    QTRY_COMPARE(player.CurrentState(), MediaPlayerState::Playing);
    PlayerViewModel::playButton_Click(nullptr, nullptr);
    QTRY_COMPARE(player.CurrentState(), MediaPlayerState::Paused);

    PlayerViewModel::nextButton_Click(nullptr, nullptr);
    QCOMPARE(list->CurrentItemIndex(), 2);
    QTRY_COMPARE(MediaPlayerHelper::track().Title(), platform::OptionalText("Title c2"));
    PlayerViewModel::nextButton_Click(nullptr, nullptr);
    QCOMPARE(list->CurrentItemIndex(), 0); // wraps
    PlayerViewModel::previosButton_Click(nullptr, nullptr);
    QCOMPARE(list->CurrentItemIndex(), 2);

    Toggle on(true), off(false);
    PlayerViewModel::ShuffleButton_Click(&on, nullptr);
    QVERIFY(list->ShuffleEnabled());
    QVERIFY(MediaPlayerHelper::track().Shuffle());
    PlayerViewModel::ShuffleButton_Click(&off, nullptr);
    QVERIFY(!list->ShuffleEnabled());
    QVERIFY(!MediaPlayerHelper::track().Shuffle());
    PlayerViewModel::RepeatButton_Click(&on, nullptr);
    QVERIFY(MediaPlayerHelper::track().Repeat());
    PlayerViewModel::RepeatButton_Click(&off, nullptr);
    QVERIFY(!MediaPlayerHelper::track().Repeat());
}

void PlayerHelperTest::playDoesNothingWhileOpening() {
    // Set before the track is selected, because that starts the request. The slow reply keeps the
    // player in Opening long enough to press the button there.
    m_delayMs = 800;
    MediaPlayerHelper::InitializationPlayer();
    MediaPlayerHelper::SetPlayList(tracks("o"));
    MediaPlayerHelper::playbackList()->MoveTo(0);
    QTRY_COMPARE(MediaPlayerHelper::player().CurrentState(), MediaPlayerState::Opening);
    PlayerViewModel::playButton_Click(nullptr, nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(MediaPlayerHelper::player().CurrentState(), MediaPlayerState::Paused,
                              5000);
    // The press must be dropped, not kept for later: a delayed start would show up as Playing
    // after the drain.
    test::drainMediaEvents();
    QCOMPARE(MediaPlayerHelper::player().CurrentState(), MediaPlayerState::Paused);
}

void PlayerHelperTest::addCommand() {
    // Against the sandbox: the user's own track, someone else's, and one it refuses.
    sandbox::Sandbox service;
    // Replaces the server and user that init has set, so the commands talk to the sandbox from
    // here on.
    platform::Configuration::SetCurrent(service.configuration());
    SDK::UserData::setUserId(service.userId());
    SDK::UserData::setAccessToken(service.accessToken());
    auto fromCatalogue = [](const sandbox::Track& t) {
        auto track = test::makeTrack(t.aid, t.url, t.ownerId);
        track->title = t.title;
        return track;
    };
    const auto catalogue = service.catalogue();
    // The catalogue has to hold at least one track of this user and one of another owner, since
    // both results are used directly.
    const auto own = std::find_if(catalogue.begin(), catalogue.end(),
                                  [&](const auto& t) { return t.ownerId == service.userId(); });
    const auto other = std::find_if(catalogue.begin(), catalogue.end(),
                                    [&](const auto& t) { return t.ownerId != service.userId(); });
    // Keeps the URL of a real track, so it opens and plays, but carries an id for which the
    // sandbox refuses the add.
    auto unknown = fromCatalogue(*other);
    unknown->aid = QStringLiteral("999999");
    unknown->title = QStringLiteral("Unknown");
    const AudioTrackList list{fromCatalogue(*own), fromCatalogue(*other), unknown};
    // Counts by the end of the path, so other requests to the sandbox, such as those for the audio
    // itself, do not matter.
    auto addRequests = [&service] {
        int count = 0;
        for (const auto& request : service.requests())
            count += request.path.endsWith("audio.add.xml");
        return count;
    };
    NowAudio& now = MediaPlayerHelper::track();

    startPaused(list, 0);
    service.clearRequests();
    m_notices.clear();
    // For the user's own track the command sends no request and shows no notice.
    PlayerViewModel::AddButton_Click(nullptr, nullptr);
    QCOMPARE(addRequests(), 0);
    QVERIFY(m_notices.isEmpty());

    // Someone else's track: added once; a second tap sends nothing.
    MediaPlayerHelper::playbackList()->MoveTo(1);
    QTRY_COMPARE(now.Title(), list[1]->title);
    // Taken before the add, so the check below does not depend on how many tracks the sandbox
    // starts with.
    const qsizetype ownCount = service.userTracks().size();
    PlayerViewModel::AddButton_Click(nullptr, nullptr);
    // Compared without retries: request, notice and icon must all be done when the command
    // returns.
    QCOMPARE(addRequests(), 1);
    QCOMPARE(service.userTracks().size(), ownCount + 1);
    QCOMPARE(m_notices.last(), *list[1]->title + QStringLiteral(" - успешно добавлен!"));
    QCOMPARE(now.AddIcon(), platform::OptionalText(addedIcon));
    PlayerViewModel::AddButton_Click(nullptr, nullptr);
    QCOMPARE(addRequests(), 1);

    // A refused add leaves the icon, so the next tap asks again.
    MediaPlayerHelper::playbackList()->MoveTo(2);
    QTRY_COMPARE(now.Title(), platform::OptionalText("Unknown"));
    QCOMPARE(now.AddIcon(), platform::OptionalText(QString(QChar(0xE109))));
    PlayerViewModel::AddButton_Click(nullptr, nullptr);
    QCOMPARE(m_notices.last(), QStringLiteral("При добалении Unknown произошла ошибка!"));
    QCOMPARE(now.AddIcon(), platform::OptionalText(QString(QChar(0xE109))));
    PlayerViewModel::AddButton_Click(nullptr, nullptr);
    // One accepted add and two refused ones make three; the own track and the second tap added
    // none.
    QCOMPARE(addRequests(), 3);
}

QTEST_MAIN(PlayerHelperTest)
#include "tst_player_helper.moc"
