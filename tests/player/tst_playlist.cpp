/*
 * Plays short tones through the static MediaPlayerHelper and checks the items it builds, the
 * notices it raises, the now-playing data and the play order. The servers, the stored tone and the
 * notice connection are set up once for the whole run, while the environment, user id and records
 * are renewed before each test. Most playback tests call InitializationPlayer, then SetPlayList,
 * then MoveTo, with Play only when the list has to run; startAt bundles these steps. Player
 * changes arrive through the event loop, so results are awaited with QTRY macros, or
 * drainMediaEvents runs before something is checked not to have happened.
 */
#include "PlayerFixture.h"
#include "TestEnvironment.h"
#include "TestHttpServer.h"
#include "playback/AudioListHelper.h"
#include "playback/MediaPlayerHelper.h"
#include "playback/ShellSeams.h"
#include "sandbox/Sandbox.h"
#include "service/NotifyChannel.h"
#include "service/UserData.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <thread>

using namespace Zandole::Helpers;
using platform::MediaPlaybackItemPtr;
using platform::MediaPlayerState;
using SDK::Data::AudioTrackList;

namespace {

// Glyph expected on the notice for a track that could not be turned into a playlist item.
const QString errorIcon = QString(QChar(0xEA39));
// Glyph expected on the closing notice, the one that tells how many items were added.
const QString songsIcon = QString(QChar(0xE189));

// Remembers the last visibility it was given. It starts as Collapsed, so reading Visible proves
// that SetVisibility was called.
class MiniPlayer : public Zandole::IMiniPlayer {
public:
    void SetVisibility(platform::Visibility value) override { visibility = value; }
    platform::Visibility visibility = platform::Visibility::Collapsed;
};

// Copy of the notify context taken at one change. The context is a single object read again at
// each signal, so a series of notices has to be kept outside it. An absent glyph or text becomes a
// null string.
struct Notice {
    QString glyph;
    QString text;
};

} // namespace

// Playlists of tones from a loopback server and from local files, on real mpv with the
// null audio output running untimed.
class PlaylistTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void customPropertiesAreTyped();
    void sourceFailures_data();
    void sourceFailures();
    void refusedSchemesFailTheirTrack();
    void addressWithBlanksPlays();
    void playlistCapAndNotices_data();
    void playlistCapAndNotices();
    void storedFilePlaysWithoutAddress_data();
    void storedFilePlaysWithoutAddress();
    void playsFromTheChosenItemAndWraps();
    void newItemUpdatesNowPlaying();
    void changeToNoItemStopsTheControls();
    void shuffleFollowsARealOrder();
    void newListTakesTheRememberedShuffle();
    void newListShowsTheMiniPlayer();
    void dispatcherRunsPostedWorkInOrderOnTheUiThread();

private:
    AudioTrackList httpTracks(int count, const QString& prefix = QString()) const;
    void startAt(const AudioTrackList& tracks, int index, bool play);
    void pausePlayer();

    std::unique_ptr<test::TestEnvironment> m_env;
    std::unique_ptr<test::TestHttpServer> m_server;
    std::unique_ptr<sandbox::Sandbox> m_sandbox;
    // Lives as long as the test object, so the stored tone stays on disk for every test.
    QTemporaryDir m_files;
    // Filled by the connection made in initTestCase and emptied in init, so its size counts the
    // notices of the current test.
    QList<Notice> m_notices;
    QMetaObject::Connection m_noticeConnection;
};

// A failed check in here makes Qt Test skip the test functions, so none of them runs without the
// stored tone.
void PlaylistTest::initTestCase() {
    m_server = std::make_unique<test::TestHttpServer>();
    m_sandbox = std::make_unique<sandbox::Sandbox>();
    // The same 0.3 second tone is served and stored, which lets a test on the stored file expect a
    // known duration.
    const QByteArray tone = test::toneWav(0.3);
    m_server->setReply({200, tone, "audio/wav"});
    QVERIFY(test::writeFile(m_files.filePath("a.wav"), tone));
    // Only the change of the text is followed, and the glyph is read at that moment. A notice is
    // therefore recorded correctly only if its glyph is set before its text.
    m_noticeConnection = connect(
        &Zandole::NotifyChannel::NotifyContext(), &Zandole::NotifyElement::NotifyTextChanged, this,
        [this] {
            const auto& n = Zandole::NotifyChannel::NotifyContext();
            m_notices.append({n.Glyph().value_or(QString()), n.NotifyText().value_or(QString())});
        });
}

void PlaylistTest::init() {
    m_env = std::make_unique<test::TestEnvironment>();
    // newItemUpdatesNowPlaying gives a track the owner "100" to make it the user's own, so the two
    // values must stay equal.
    SDK::UserData::setUserId(QStringLiteral("100"));
    // The records are cleared last, so whatever the set-up above causes does not count towards a
    // test.
    m_server->clearRequests();
    m_notices.clear();
}

void PlaylistTest::cleanup() {
    // Pausing comes first, so that events still under way are handled while the environment
    // exists.
    pausePlayer();
    m_env.reset();
}

// The prefix goes into the track id but not into the address: httpTracks(2, "n") gives n0 and n1
// at /t/0.wav and /t/1.wav. Tests that wait for a title use their own prefix, so a title left by
// an earlier test cannot satisfy them.
AudioTrackList PlaylistTest::httpTracks(int count, const QString& prefix) const {
    AudioTrackList tracks;
    for (int i = 0; i < count; ++i)
        tracks.append(test::makeTrack(prefix + QString::number(i),
                                      m_server->baseUrl() + QStringLiteral("/t/%1.wav").arg(i)));
    return tracks;
}

// The index counts playlist items, not tracks. The two agree only if each track before it produced
// an item, because a failed track leaves no gap in the list.
void PlaylistTest::startAt(const AudioTrackList& tracks, int index, bool play) {
    MediaPlayerHelper::InitializationPlayer();
    MediaPlayerHelper::SetPlayList(tracks);
    // The position is chosen before Play, so playback starts with this item and not with the head
    // of the list.
    MediaPlayerHelper::playbackList()->MoveTo(index);
    if (play)
        MediaPlayerHelper::player().Play();
}

// Draining after the pause lets the events it causes, and those queued before it, be handled
// before the caller goes on.
void PlaylistTest::pausePlayer() {
    MediaPlayerHelper::player().Pause();
    test::drainMediaEvents();
}

void PlaylistTest::customPropertiesAreTyped() {
    platform::ValueSet values;
    values.Insert("length", qint64(42));
    values.Insert("title", QStringLiteral("T"));
    values.Insert("local", true);
    // Keys come back in the order of insertion; sorted, they would read length, local, title.
    QCOMPARE(values.Keys(), (QList<QString>{"length", "title", "local"}));
    QCOMPARE(values.Int64("length"), std::optional<qint64>(42));
    QCOMPARE(values.Text("title"), platform::OptionalText("T"));
    QCOMPARE(values.Boolean("local"), std::optional<bool>(true));
    // A value of another type reads as absent.
    QVERIFY(!values.Text("length"));
    QVERIFY(!values.Int64("local"));
    QVERIFY(!values.Boolean("title"));
    QVERIFY(!values.Text("missing"));
}

void PlaylistTest::sourceFailures_data() {
    // The type is optional because an absent address and an empty one are separate cases, and both
    // must be refused.
    QTest::addColumn<platform::OptionalText>("address");
    QTest::addColumn<QString>("location"); // empty: the source cannot be made
    QTest::newRow("absent") << platform::OptionalText() << QString();
    QTest::newRow("empty") << platform::OptionalText("") << QString();
    QTest::newRow("relative") << platform::OptionalText("music/track.mp3") << QString();
    // Only web addresses reach the player: no local file, no descriptor of the process.
    QTest::newRow("file") << platform::OptionalText("file:///etc/passwd") << QString();
    QTest::newRow("fd") << platform::OptionalText("fd://5") << QString();
    QTest::newRow("fdclose") << platform::OptionalText("fdclose://5") << QString();
    QTest::newRow("no host") << platform::OptionalText("http:///a.mp3") << QString();
    // Nothing has to listen on port 9: the row asks only for the source to be made, which needs no
    // connection.
    QTest::newRow("http") << platform::OptionalText("http://127.0.0.1:9/a.mp3")
                          << "http://127.0.0.1:9/a.mp3";
    // The scheme is accepted in capitals and comes back in lower case.
    QTest::newRow("https") << platform::OptionalText("HTTPS://h/a.mp3") << "https://h/a.mp3";
    // Read as a download reads them, and handed over encoded.
    QTest::newRow("blank, bar, braces, stray percent")
        << platform::OptionalText("http://h/a b|{c}%.mp3?x=1 2")
        << "http://h/a%20b%7C%7Bc%7D%25.mp3?x=1%202";
    // Escapes already present must not be encoded a second time, which would turn %D0 into %25D0.
    QTest::newRow("escapes kept") << platform::OptionalText("http://h/%D0%B0%20b.mp3")
                                  << "http://h/%D0%B0%20b.mp3";
}

// An empty location decides which branch is right. A source made for such a row fails on the first
// check after creation, and an exception for any other row fails in the handler, which prints the
// error's own text.
void PlaylistTest::sourceFailures() {
    QFETCH(platform::OptionalText, address);
    QFETCH(QString, location);
    try {
        const platform::MediaSourcePtr source = platform::MediaSource::CreateFromUri(address);
        QVERIFY2(!location.isEmpty(), "the source was made");
        QCOMPARE(source->Location(), location);
        QVERIFY(!source->IsFile());
    } catch (const platform::MediaSourceError& error) {
        QVERIFY2(location.isEmpty(), error.what());
        QVERIFY(QByteArray(error.what()).size() > 0);
    }
}

void PlaylistTest::refusedSchemesFailTheirTrack() {
    AudioTrackList tracks = httpTracks(4);
    tracks[0]->url = QStringLiteral("fd://0");
    tracks[2]->url = QStringLiteral("file:///etc/passwd");
    auto relative = test::makeTrack("r", std::nullopt);
    // Here the text comes in as the path of a stored file and not as an address, so files need the
    // same refusal. With no url set, the file is the only source this track offers.
    relative->file = std::make_shared<platform::StorageFile>(QStringLiteral("fdclose://5"));
    tracks.append(relative);

    MediaPlayerHelper::InitializationPlayer();
    MediaPlayerHelper::SetPlayList(tracks);
    // Of five tracks, numbers 0 and 2 and the appended one fail, leaving 1 and 3. That makes three
    // error notices and the closing one, four in all.
    QCOMPARE(MediaPlayerHelper::playbackList()->ItemCount(), 2);
    QCOMPARE(m_notices.size(), 4);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(m_notices.at(i).glyph, errorIcon);
    QCOMPARE(m_notices.last().text, QStringLiteral("Плейлист обновлен, добавлено 2 элементов"));
}

void PlaylistTest::addressWithBlanksPlays() {
    const QString address = m_server->baseUrl() + QStringLiteral("/t/a b|{c}%.wav");
    startAt({test::makeTrack("b", address)}, 0, false);
    const auto item = MediaPlayerHelper::playbackList()->CurrentItem();
    // The duration becomes known only once the stream has been opened, so this wait also ensures
    // that a request is on record. No Play is needed for that.
    QTRY_VERIFY(item->Source()->Duration().has_value());
    const auto requests = m_server->requests();
    QVERIFY(!requests.empty());
    // The server reads the path decoded: it is the one asked for.
    QCOMPARE(requests.front().path, QByteArray("/t/a b|{c}%.wav"));
}

void PlaylistTest::playlistCapAndNotices_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("failing");
    QTest::addColumn<bool>("noAddress"); // failing tracks: no address, or a relative one
    // Number of items left after the cap and after the failures.
    QTest::addColumn<int>("items");
    QList<int> first60;
    for (int i = 0; i < 60; ++i)
        first60.append(i);
    // One track above the cap of 300. The track cut off raises no notice, as the count of notices
    // in the test shows.
    QTest::newRow("301 tracks") << 301 << QList<int>{} << false << 300;
    QTest::newRow("one without file or address") << 300 << QList<int>{150} << true << 299;
    // The cap is applied to the tracks before the failures are taken out: the first 300 are used,
    // 60 of them fail, and 240 remain. Capping the playable tracks instead would give 290.
    QTest::newRow("350, first 60 not absolute") << 350 << first60 << false << 240;
    // An empty list still raises the closing notice, with a count of 0.
    QTest::newRow("empty") << 0 << QList<int>{} << false << 0;
}

void PlaylistTest::playlistCapAndNotices() {
    QFETCH(int, count);
    QFETCH(QList<int>, failing);
    QFETCH(bool, noAddress);
    QFETCH(int, items);
    AudioTrackList tracks = httpTracks(count);
    // Track 5, for instance, gets either no address at all or "t/5.wav", which has no scheme or
    // host. Its file is left unset, so nothing else can stand in.
    for (int i : failing)
        tracks[i]->url = noAddress ? platform::OptionalText() : QStringLiteral("t/%1.wav").arg(i);

    MediaPlayerHelper::InitializationPlayer();
    MediaPlayerHelper::SetPlayList(tracks);

    const auto list = MediaPlayerHelper::playbackList();
    QCOMPARE(list->ItemCount(), items);
    QCOMPARE(MediaPlayerHelper::player().Source(), list);
    QVERIFY(list->AutoRepeatEnabled());
    QVERIFY(!MediaPlayerHelper::track().BufferStatus());
    // One notice for each failing track, in front of the single closing one.
    QCOMPARE(m_notices.size(), failing.size() + 1);
    for (int i = 0; i < failing.size(); ++i)
        QCOMPARE(m_notices.at(i).glyph, errorIcon);
    QCOMPARE(m_notices.last().glyph, songsIcon);
    QCOMPARE(m_notices.last().text,
             QStringLiteral("Плейлист обновлен, добавлено %1 элементов").arg(items));
    // Items carry their track; no stream is opened while the list is built.
    if (items > 0) {
        const auto& properties = list->Items().first()->Source()->CustomProperties();
        QCOMPARE(properties.Keys(), (QList<QString>{"length", "trackid", "title", "artist", "owner",
                                                    "url", "duration", "local"}));
        // Index of the first track that became an item. With failures 0 to 59 it is 60, the size
        // of the list; with only 150 failing it is 0. This works because failures that begin at 0
        // form an unbroken run.
        const int first = failing.isEmpty() || failing.first() != 0 ? 0 : int(failing.size());
        QCOMPARE(properties.Text("trackid"), tracks.at(first)->aid);
    }
    // Queued events get their chance to open a stream before the requests are counted, otherwise
    // the zero would prove little.
    test::drainMediaEvents();
    QCOMPARE(m_server->requests().size(), size_t(0));
}

void PlaylistTest::storedFilePlaysWithoutAddress_data() {
    QTest::addColumn<platform::OptionalText>("url");
    QTest::newRow("empty address") << platform::OptionalText("");
    QTest::newRow("no address") << platform::OptionalText();
}

void PlaylistTest::storedFilePlaysWithoutAddress() {
    QFETCH(platform::OptionalText, url);
    auto track = test::makeTrack("f", url);
    track->file = std::make_shared<platform::StorageFile>(m_files.filePath("a.wav"));
    track->length = track->file->Size();

    startAt({track}, 0, false);
    const auto item = MediaPlayerHelper::playbackList()->CurrentItem();
    QVERIFY(item->Source()->IsFile());
    QTRY_VERIFY(item->Source()->Duration().has_value());
    // Moving to an item loads it but does not start it.
    QCOMPARE(MediaPlayerHelper::player().CurrentState(), MediaPlayerState::Paused);
    // The tolerance of 0.05 seconds allows for the rounding of a decoded duration.
    QVERIFY(qAbs(MediaPlayerHelper::player().NaturalDuration() - 0.3) < 0.05);
}

namespace {

// The artist and title are set after makeTrack so that they replace the ones it filled in.
SDK::Data::AudioTracksPtr fromCatalogue(const sandbox::Track& t) {
    auto track = test::makeTrack(t.aid, t.url, t.ownerId);
    track->artist = t.artist;
    track->title = t.title;
    return track;
}

} // namespace

void PlaylistTest::playsFromTheChosenItemAndWraps() {
    // Two tracks served by the sandbox and two stored files.
    const auto catalogue = m_sandbox->catalogue();
    AudioTrackList tracks{fromCatalogue(catalogue.at(0)), fromCatalogue(catalogue.at(1))};
    for (const char* aid : {"2", "3"}) {
        auto stored = test::makeTrack(aid, std::nullopt);
        // Both stored tracks use the same file but become separate items, so indexOf can still
        // tell them apart.
        stored->file = std::make_shared<platform::StorageFile>(m_files.filePath("a.wav"));
        tracks.append(stored);
    }
    tracks.insert(0, tracks.takeLast()); // order: file 3, served 0, served 1, file 2
    // Makes the first request on record one that belongs to this playback.
    m_sandbox->clearRequests();

    MediaPlayerHelper::InitializationPlayer();
    MediaPlayerHelper::SetPlayList(tracks);
    const auto list = MediaPlayerHelper::playbackList();
    // The items are copied once, so that each change can be translated from a pointer into a
    // position. A change to no item would be recorded as -1.
    const auto items = list->Items();
    QList<int> played;
    QObject recorder; // ends the recording with this function
    connect(list.get(), &platform::MediaPlaybackList::CurrentItemChanged, &recorder,
            [&](const MediaPlaybackItemPtr& item) { played.append(items.indexOf(item)); });
    // The recorder is already connected, so this jump gives the first entry, 2.
    list->MoveTo(2);
    MediaPlayerHelper::player().Play();

    QTRY_VERIFY_WITH_TIMEOUT(played.size() >= 5, 10000);
    pausePlayer();
    // Only five entries are compared, as the player may have moved further before the pause took
    // hold. From 2 the list runs to its end at 3, wraps to 0 and returns to 2, passing from served
    // to stored tracks and back.
    QCOMPARE(played.mid(0, 5), (QList<int>{2, 3, 0, 1, 2}));
    // The first stream asked for is the chosen track's: none is opened in advance.
    const auto requests = m_sandbox->requests();
    QVERIFY(!requests.empty());
    // Both sides are cut down to their path, so host and query play no part.
    QCOMPARE(QUrl(QString::fromUtf8(requests.front().path)).path(),
             QUrl(catalogue.at(1).url).path());
}

void PlaylistTest::newItemUpdatesNowPlaying() {
    // The page has to exist before playback starts, since its PlaybackIndex is expected to follow
    // the player.
    AudioListHelper page;
    AudioTrackList tracks = httpTracks(3, "n");
    tracks[1]->owner_id = QStringLiteral("100"); // the signed-in user's own track
    tracks[1]->setLocalStatus(true);
    QVERIFY(page.PreparationTrackList(tracks, false).isFinished());

    NowAudio& now = MediaPlayerHelper::track();
    startAt(tracks, 1, false);
    // The title is awaited and the rest compared at once, so all these values must be set in the
    // same turn of the event loop.
    QTRY_COMPARE(now.Title(), platform::OptionalText("Title n1"));
    QCOMPARE(now.Artist(), platform::OptionalText("Artist n1"));
    // The own track reads false here although its local status was set to true; the untouched
    // track 2 reads true below, and the icon changes along with it.
    QCOMPARE(now.Local(), false);
    QCOMPARE(now.AddIcon(), platform::OptionalText(QString(QChar(0xE0E7))));
    QCOMPARE(now.Scrobbled(), ScrobbleStatus::No);
    QCOMPARE(now.Opacity(), 0.0);
    QVERIFY(tracks[1]->PlaybackStatus());
    QCOMPARE(page.PlaybackIndex, 1);
    const auto shown = MediaPlayerHelper::player().SystemMediaTransportControls().Current();
    QCOMPARE(shown.title, QStringLiteral("Title n1"));
    QCOMPARE(shown.artist, QStringLiteral("Artist n1"));
    QCOMPARE(shown.type, platform::MediaPlaybackType::Music);

    MediaPlayerHelper::playbackList()->MoveTo(2);
    QTRY_COMPARE(now.Title(), platform::OptionalText("Title n2"));
    QCOMPARE(now.Local(), true);
    QCOMPARE(now.AddIcon(), platform::OptionalText(QString(QChar(0xE109))));
    QVERIFY(tracks[2]->PlaybackStatus());
    // The mark must leave the former track as well, or two rows would show as playing.
    QVERIFY(!tracks[1]->PlaybackStatus());
    QCOMPARE(page.PlaybackIndex, 2);
}

void PlaylistTest::changeToNoItemStopsTheControls() {
    startAt(httpTracks(2, "s"), 0, false);
    NowAudio& now = MediaPlayerHelper::track();
    QTRY_COMPARE(now.Title(), platform::OptionalText("Title s0"));
    auto& controls = MediaPlayerHelper::player().SystemMediaTransportControls();
    // Waiting for Paused first makes the later Stopped a real change and not a value left from the
    // start.
    QTRY_COMPARE(controls.Current().status, platform::MediaPlaybackStatus::Paused);

    MediaPlayerHelper::InitializationPlayer(); // empties the list: no current item
    QTRY_COMPARE(controls.Current().title, QString());
    QCOMPARE(controls.Current().status, platform::MediaPlaybackStatus::Stopped);
    test::drainMediaEvents();
    // Only the system controls are emptied. The now-playing data keeps the last track, even after
    // all pending events have run.
    QCOMPARE(now.Title(), platform::OptionalText("Title s0"));
}

void PlaylistTest::shuffleFollowsARealOrder() {
    // A list on its own, without a player, so moving through it opens no stream and needs no
    // server.
    const auto list = platform::MediaPlaybackList::Create();
    QList<MediaPlaybackItemPtr> items;
    for (int i = 0; i < 30; ++i) {
        items.append(std::make_shared<platform::MediaPlaybackItem>(
            platform::MediaSource::CreateFromUri(QStringLiteral("http://127.0.0.1:9/%1").arg(i))));
        list->AppendItem(items.last());
    }
    list->setShuffleEnabled(true);
    const QList<int> order = list->PlayOrder();
    QList<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    QList<int> identity;
    for (int i = 0; i < 30; ++i)
        identity.append(i);
    // Sorted, the order must equal 0 to 29: each item occurs once and none is lost.
    QCOMPARE(sorted, identity);
    // A fair shuffle of 30 items gives the plain order once in 30 factorial cases, so chance
    // cannot realistically fail this check.
    QVERIFY(order != identity);

    // Positions in the order are not item indexes: order.at(28) is the item played last but one,
    // which leaves exactly one step before the end.
    list->MoveTo(order.at(28));
    QCOMPARE(list->MoveNext(), items.at(order.at(29)));
    QVERIFY(!list->MoveNext()); // end of the order, no auto-repeat
    list->setAutoRepeatEnabled(true);
    QCOMPARE(list->MoveNext(), items.at(order.at(0)));
    // Wrapping works backwards too, from the first in the order to the last.
    QCOMPARE(list->MovePrevious(), items.at(order.at(29)));
    list->setShuffleEnabled(false);
    const int current = list->CurrentItemIndex();
    // Auto-repeat is still on, so the remainder covers a current index of 29, after which comes 0.
    QCOMPARE(list->MoveNext(), items.at((current + 1) % 30)); // the list's own order again
}

// The shuffle flag belongs to the now-playing data and outlasts the lists. Each new list takes the
// value that holds when it is set.
void PlaylistTest::newListTakesTheRememberedShuffle() {
    MediaPlayerHelper::track().setShuffle(true);
    MediaPlayerHelper::InitializationPlayer();
    MediaPlayerHelper::SetPlayList(httpTracks(3));
    QVERIFY(MediaPlayerHelper::playbackList()->ShuffleEnabled());
    MediaPlayerHelper::track().setShuffle(false);
    MediaPlayerHelper::SetPlayList(httpTracks(3));
    QVERIFY(!MediaPlayerHelper::playbackList()->ShuffleEnabled());
}

void PlaylistTest::newListShowsTheMiniPlayer() {
    MiniPlayer miniPlayer;
    Zandole::ShellSeams::SetMiniPlayer(&miniPlayer);
    MediaPlayerHelper::InitializationPlayer();
    // An empty list is enough to bring the mini player up.
    MediaPlayerHelper::SetPlayList({});
    // Detached before the check, because a failing QCOMPARE returns at once and would leave the
    // seam pointing at a destroyed local.
    Zandole::ShellSeams::SetMiniPlayer(nullptr);
    QCOMPARE(miniPlayer.visibility, platform::Visibility::Visible);
}

void PlaylistTest::dispatcherRunsPostedWorkInOrderOnTheUiThread() {
    QList<int> order;
    QList<QThread*> threads;
    QFuture<void> last;
    std::thread worker([&] {
        // The number is captured by value, since the posted work runs after the loop has moved on.
        // Each round overwrites the future, so only the last one is awaited, which is enough when
        // the work runs in order.
        for (int i = 0; i < 5; ++i)
            last = Zandole::ShellSeams::RunAsync([&, i] {
                // Both lists are filled and read on the UI thread, so they need no lock; the last
                // check confirms the thread.
                order.append(i);
                threads.append(QThread::currentThread());
            });
    });
    // The UI thread is blocked here, so posting must not wait for the work to finish or the join
    // would never return. After it the future can be read without a race.
    worker.join();
    QTRY_VERIFY(last.isFinished());
    QCOMPARE(order, (QList<int>{0, 1, 2, 3, 4}));
    QVERIFY(std::all_of(threads.begin(), threads.end(),
                        [](QThread* t) { return t == QCoreApplication::instance()->thread(); }));
}

// The include that follows is needed because a Q_OBJECT class declared in a .cpp file has its
// generated code compiled in with it.
QTEST_MAIN(PlaylistTest)
#include "tst_playlist.moc"
