// The player page without a window: the panel's drag, snap, toggle and size rules, the
// playlist it shows and the moves a tap makes, the row actions against the sandbox, and
// arriving and leaving in the shell's content frame. Real mpv with the null output.

#include "Controls/MediaPlayerControl.h"
#include "Pages/AudioPages/SearchAudio.h"
#include "Pages/OtherPages/MainPage.h"
#include "Pages/PlayerPage.h"
#include "SandboxSignIn.h"
#include "TestEnvironment.h"
#include "platform/ApplicationData.h"
#include "platform/BackgroundDownloader.h"
#include "platform/MessageDialog.h"
#include "platform/Window.h"
#include "playback/DownloadTrackHelper.h"
#include "playback/MediaPlayerHelper.h"
#include "sandbox/Sandbox.h"
#include "service/Lists.h"
#include "service/NotifyChannel.h"
#include "service/UserData.h"

#include <QSignalSpy>
#include <QtTest>
#include <cmath>

using namespace Zandole;
using Helpers::DownloadTrackHelper;
using Helpers::MediaPlayerHelper;
using platform::MediaPlayerState;
using SDK::Data::AudioTrackList;
using SDK::Data::AudioTracksPtr;

namespace {

// A page of the content frame to leave the player page for.
class OtherPage : public platform::Page {
    Q_OBJECT
};

// NaN stands for a target without a value in the tables.
std::optional<double> target(double value) {
    // Start and expected values both go through here, so a case without a target compares two
    // empty optionals, which are equal. Two optionals holding NaN would not be, since NaN differs
    // from itself.
    return std::isnan(value) ? std::nullopt : std::optional<double>(value);
}

// The title and artist are built from the id, so id 1 gives "Title 1" and "Artist 1" and entries
// can be told apart by their text. Owner and duration are the same for every record made here.
AudioTracksPtr record(const QString& aid, const platform::OptionalText& url = QStringLiteral("http://127.0.0.1:9/a.mp3")) {
    auto track = std::make_shared<SDK::Data::AudioTracks>();
    track->aid = aid;
    track->owner_id = QStringLiteral("7");
    track->title = QStringLiteral("Title ") + aid;
    track->artist = QStringLiteral("Artist ") + aid;
    track->duration = QStringLiteral("3:20");
    track->url = url;
    return track;
}

// Ids run from "0" to count - 1, and a count of 0 gives an empty list. Each call makes new record
// objects, so two lists with the same ids still differ when compared by pointer.
AudioTrackList records(int count) {
    AudioTrackList tracks;
    for (int i = 0; i < count; ++i)
        tracks.append(record(QString::number(i)));
    return tracks;
}

// Starts from record() and replaces its made-up owner, artist and title with the sandbox's. The
// duration stays at the fixed "3:20", whatever the length of the catalogue track.
AudioTracksPtr fromCatalogue(const sandbox::Track& t) {
    auto track = record(t.aid, t.url);
    track->owner_id = t.ownerId;
    track->artist = t.artist;
    track->title = t.title;
    return track;
}

// One notification as it stood when its text changed. The channel is a single shared object that
// the next notice overwrites, so the tests keep their own list of these.
struct Notice {
    QString glyph;
    QString text;
};

} // namespace

// The player, the play list, the active downloads and the notification channel are reached through
// static accessors and outlive a test function. A test therefore brings the player into the state
// it needs, with openPlayer() or closePlayer(), instead of relying on what ran before it. Pages
// and shells are made afresh by makePage() and makeShell().
class PlayerPageTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    // Qt Test runs this after each test function, and after each row of a function that has a
    // _data table.
    void cleanup();

    void dragSteps_data();
    void dragSteps();
    void dragWhileClosedMovesNothingButSnaps();
    void upwardDragScrollsToThePlayingEntry_data();
    void upwardDragScrollsToThePlayingEntry();
    void dragEnd_data();
    void dragEnd();
    void toggle_data();
    void toggle();
    void hidingWhileRaisingDoesNotPin();
    void sizeChange_data();
    void sizeChange();
    void playlistShowsTheFirst300_data();
    void playlistShowsTheFirst300();
    void tapMovesThePlayerWithoutPlaying();
    void arrivalAndLeaving_data();
    void arrivalAndLeaving();
    void rowHoverAndMenu();
    void rowAddRemoveAndSearch();
    void rowDownloadAndCancel();
    void timelineAndArtwork();

private:
    std::shared_ptr<PlayerPage> makePage(double height = 600);
    AudioTrackList catalogueTracks(int count) const;
    void openPlayer(const AudioTrackList& tracks, int index);
    void closePlayer();
    std::shared_ptr<MainPage> makeShell();

    std::unique_ptr<test::TestEnvironment> m_env;
    std::unique_ptr<sandbox::Sandbox> m_sandbox;
    // Filled by the connection made in initTestCase() and emptied in cleanup(), so a test starts
    // without the notices of the one before.
    QList<Notice> m_notices;
};

// The environment comes first, then the sandbox, then the sign-in and the settings.
// cleanupTestCase() takes them down in the reverse order.
void PlayerPageTest::initTestCase() {
    m_env = std::make_unique<test::TestEnvironment>();
    m_sandbox = std::make_unique<sandbox::Sandbox>();
    test::signInTo(*m_sandbox);
    // The shell's one-time re-sign-in dialog has been seen.
    platform::ApplicationData::Current().LocalSettingsContainer().setBool(QStringLiteral("ReloadNotyfi"), true);
    // The text change is the trigger and the glyph is read at the same moment, so a glyph that
    // changes alone records nothing. A missing glyph or text is stored as an empty string.
    connect(&NotifyChannel::NotifyContext(), &NotifyElement::NotifyTextChanged, this, [this] {
        const auto& n = NotifyChannel::NotifyContext();
        m_notices.append({n.Glyph().value_or(QString()), n.NotifyText().value_or(QString())});
    });
}

// The player and the downloader are stopped and the static lists emptied while the sandbox and the
// environment still exist. The short wait lets events that are already queued run before both are
// destroyed.
void PlayerPageTest::cleanupTestCase() {
    closePlayer();
    platform::BackgroundDownloader::Shutdown();
    Data::Lists::ActiveDownloads().clear();
    Data::Lists::PlayList().clear();
    QTest::qWait(50);
    m_sandbox.reset();
    m_env.reset();
}

// The player is only paused here, so its item stays open for the next test. Downloads are
// cancelled before the sandbox they read from is reset, and the notices are cleared after these
// steps so that any they raise are dropped too.
void PlayerPageTest::cleanup() {
    MediaPlayerHelper::player().Pause();
    DownloadTrackHelper::CancelDownloads();
    platform::DialogHost::instance().dismissAll();
    m_sandbox->reset();
    m_notices.clear();
    // Pages released by the test go with the event loop.
    QTest::qWait(20);
}

// There is no window to lay the page out, so the panel's height is set by hand. The raised
// position follows from it: 180 less than the height, upwards, so 600 gives -420 and 800 gives
// -620.
std::shared_ptr<PlayerPage> PlayerPageTest::makePage(double height) {
    auto page = platform::Page::make<PlayerPage>();
    page->Player_Grid.setActualHeight(height);
    return page;
}

// Returns fewer tracks than asked for when the catalogue is shorter. A test that depends on the
// exact number has to check the size itself.
AudioTrackList PlayerPageTest::catalogueTracks(int count) const {
    AudioTrackList tracks;
    const QList<sandbox::Track> catalogue = m_sandbox->catalogue();
    for (int i = 0; i < count && i < catalogue.size(); ++i)
        tracks.append(fromCatalogue(catalogue.at(i)));
    return tracks;
}

// A playlist at `index`, paused, with the now-playing update for it done. The player is
// closed first: the last case may have left the same track open, and its state would
// answer the waits below before this list's item has been opened.
void PlayerPageTest::openPlayer(const AudioTrackList& tracks, int index) {
    // `index` must lie within `tracks`, as the wait below reads the title at that place. The waits
    // are test macros: when one fails it returns from this helper only, and the calling test goes
    // on with the failure recorded.
    closePlayer();
    // The page reads its rows from this list while the player gets its own through SetPlayList().
    // Both are given the same records, so that a row index and a playback index mean the same
    // track.
    Data::Lists::PlayList().assign(tracks);
    MediaPlayerHelper::InitializationPlayer();
    MediaPlayerHelper::SetPlayList(tracks);
    MediaPlayerHelper::playbackList()->MoveTo(index);
    QTRY_COMPARE(MediaPlayerHelper::track().Title(), tracks.at(index)->title);
    QTRY_VERIFY(MediaPlayerHelper::player().CurrentState() != MediaPlayerState::Closed);
}

// An empty playlist leaves the player without an open item: Closed.
void PlayerPageTest::closePlayer() {
    // Initialised first because this can run before any test has opened the player. openPlayer()
    // calls it again right after, so the initialisation has to bear being repeated.
    MediaPlayerHelper::InitializationPlayer();
    MediaPlayerHelper::SetPlayList({});
    QTRY_COMPARE(MediaPlayerHelper::player().CurrentState(), MediaPlayerState::Closed);
}

// An earlier test may have put its own shell in the current window, so the window is reset before
// the new one is made.
std::shared_ptr<MainPage> PlayerPageTest::makeShell() {
    platform::Window::Current().reset();
    return platform::Page::make<MainPage>();
}

// --- The panel ---

void PlayerPageTest::dragSteps_data() {
    // `start` and `expected` are targets of the panel's offset, where 0 is at rest and negative
    // values are raised. `steps` holds the change of each move. Four steps of -150 give -150,
    // -300, then -420 instead of -450, and the last one stays there. From -10, a step of 30 would
    // give 20 and stops at 0.
    QTest::addColumn<double>("start");
    QTest::addColumn<QList<double>>("steps");
    QTest::addColumn<double>("expected");
    const double none = qQNaN();
    // H = 600: fully raised at -420.
    QTest::newRow("up from rest") << 0.0 << QList<double>{-50} << -50.0;
    QTest::newRow("repeated up stops fully raised") << 0.0 << QList<double>{-150, -150, -150, -150} << -420.0;
    QTest::newRow("up while fully raised") << -420.0 << QList<double>{-10} << -420.0;
    QTest::newRow("down to rest") << -10.0 << QList<double>{30} << 0.0;
    QTest::newRow("down part way") << -200.0 << QList<double>{30} << -170.0;
    QTest::newRow("down at rest") << 0.0 << QList<double>{30} << 0.0;
    QTest::newRow("no target yet") << none << QList<double>{-50, 30} << none;
}

void PlayerPageTest::dragSteps() {
    QFETCH(double, start);
    QFETCH(QList<double>, steps);
    QFETCH(double, expected);
    // The drag moves the panel only while the player has an open track, so one is opened before
    // the page is made.
    openPlayer(catalogueTracks(2), 0);
    auto page = makePage(600);
    page->PlayerY.setTo(target(start));
    QSignalSpy swipes(&page->SwipePlayerStoryboard, &platform::Storyboard::began);
    // The handler takes the step and the distance since the drag began. For the steps -50 and 30
    // the calls are (-50, -50) and (30, -20).
    double cumulative = 0;
    for (double step : steps)
        page->Player_Grid_ManipulationDelta(step, cumulative += step);
    QCOMPARE(page->PlayerY.To(), target(expected));
    // Every step begins the swipe, also one that moved nothing.
    QCOMPARE(swipes.size(), steps.size());
}

// With the player closed the moves are ignored, but the end of the drag is still handled. The two
// are checked one after the other on the same page.
void PlayerPageTest::dragWhileClosedMovesNothingButSnaps() {
    closePlayer();
    auto page = makePage(600);
    page->PlayerY.setTo(-300.0);
    QSignalSpy swipes(&page->SwipePlayerStoryboard, &platform::Storyboard::began);
    page->Player_Grid_ManipulationDelta(100, 100);
    page->Player_Grid_ManipulationDelta(-100, 0);
    QCOMPARE(page->PlayerY.To(), std::optional<double>(-300));
    // The two steps would cancel out, from -300 to -200 and back, so the unchanged target alone
    // does not show that they were ignored. The count of started swipes does.
    QCOMPARE(swipes.size(), 0);
    // The end of the drag still snaps: -300 is more than half raised.
    page->Player_Grid_ManipulationCompleted(0);
    QCOMPARE(page->PlayerY.To(), std::optional<double>(-420));
    QVERIFY(page->BooleanShow);
    QVERIFY(page->BooleanSizeChanged);
}

// A playback index of -1 stands for no marked entry, so there is nothing to scroll to.
void PlayerPageTest::upwardDragScrollsToThePlayingEntry_data() {
    QTest::addColumn<int>("playbackIndex");
    QTest::addColumn<double>("step");
    QTest::addColumn<int>("scrolls");
    QTest::newRow("up, entry marked") << 3 << -20.0 << 1;
    QTest::newRow("up, nothing marked") << -1 << -20.0 << 0;
    QTest::newRow("down, entry marked") << 3 << 20.0 << 0;
}

void PlayerPageTest::upwardDragScrollsToThePlayingEntry() {
    QFETCH(int, playbackIndex);
    QFETCH(double, step);
    QFETCH(int, scrolls);
    openPlayer(catalogueTracks(2), 0);
    auto page = makePage(600);
    // Set by hand after the page is made. It is beyond the two tracks of the player on purpose of
    // the check below: the request carries this number unchanged.
    page->audioList.PlaybackIndex = playbackIndex;
    // Between rest and fully raised, so a step has room both ways: to -120 or to -80.
    page->PlayerY.setTo(-100.0);
    QSignalSpy scrolled(page.get(), &PlayerPage::scrollIntoViewRequested);
    page->Player_Grid_ManipulationDelta(step, step);
    QCOMPARE(scrolled.size(), scrolls);
    // The recorded signal may be read only if there is one; taking the first of an empty spy would
    // be invalid.
    if (scrolls)
        QCOMPARE(scrolled.first().first().toInt(), playbackIndex);
}

// The threshold is half of the raised offset, -420 / 2 = -210, and it belongs to the raised side.
// A panel that has never had a target raises as well, unlike one whose target is 0.
void PlayerPageTest::dragEnd_data() {
    QTest::addColumn<double>("start");
    QTest::addColumn<bool>("raised");
    // H = 600: the threshold is -210.
    QTest::newRow("at rest") << 0.0 << false;
    QTest::newRow("less than half raised") << -200.0 << false;
    QTest::newRow("exactly half raised") << -210.0 << true;
    QTest::newRow("more than half raised") << -220.0 << true;
    QTest::newRow("no target yet") << qQNaN() << true;
}

void PlayerPageTest::dragEnd() {
    QFETCH(double, start);
    QFETCH(bool, raised);
    // No track is opened here, as the snap at the end of a drag does not need one.
    auto page = makePage(600);
    page->PlayerY.setTo(target(start));
    QSignalSpy shows(&page->ShowPlaylistStoryboard, &platform::Storyboard::began);
    QSignalSpy hides(&page->HidePlaylistStoryboard, &platform::Storyboard::began);
    page->Player_Grid_ManipulationCompleted(0);
    QCOMPARE(page->BooleanShow, raised);
    // A drag that ends raised pins the panel at once. The playlist button does so only after its
    // animation, which toggle() checks.
    QCOMPARE(page->BooleanSizeChanged, raised);
    QCOMPARE(shows.size(), raised ? 1 : 0);
    QCOMPARE(hides.size(), raised ? 0 : 1);
    QCOMPARE(page->PlayerY.To(), std::optional<double>(raised ? -420 : 0));
    if (raised) {
        QCOMPARE(page->PlayerCompactHight.To(), std::optional<double>(-420));
        QCOMPARE(page->PlayerCompactHight.Duration(), 180);
        QCOMPARE(page->ShowPlaylistStoryboard.duration(), 180);
    }
}

void PlayerPageTest::toggle_data() {
    QTest::addColumn<int>("entries");
    QTest::newRow("empty list") << 0;
    QTest::newRow("list with entries") << 3;
}

void PlayerPageTest::toggle() {
    QFETCH(int, entries);
    auto page = makePage(600);
    // The toggle looks at the page's own list, so filling that is enough and the player is left
    // alone.
    page->audioList.AudioTracks().assign(records(entries));
    page->audioList.PlaybackIndex = entries > 0 ? 1 : -1;
    QSignalSpy shows(&page->ShowPlaylistStoryboard, &platform::Storyboard::began);
    QSignalSpy hides(&page->HidePlaylistStoryboard, &platform::Storyboard::began);
    QSignalSpy scrolled(page.get(), &PlayerPage::scrollIntoViewRequested);

    page->OpenPlayList_Button_Click();
    if (entries == 0) {
        // Nothing to uncover: the toggle hides, and the panel stays at rest.
        QCOMPARE(hides.size(), 1);
        QCOMPARE(shows.size(), 0);
        QVERIFY(!page->BooleanShow);
        QVERIFY(!page->BooleanSizeChanged);
        QCOMPARE(page->PlayerY.To(), std::optional<double>(0));
        return;
    }
    QCOMPARE(shows.size(), 1);
    QCOMPARE(page->PlayerY.To(), std::optional<double>(-420));
    QCOMPARE(page->PlayerCompactHight.Duration(), 180);
    QCOMPARE(scrolled.size(), 1);
    QCOMPARE(scrolled.first().first().toInt(), 1);
    // Raising: pinned only once the show animation has completed.
    QVERIFY(page->BooleanShow);
    QVERIFY(!page->BooleanSizeChanged);
    QTRY_VERIFY(page->BooleanSizeChanged);

    // The second click starts from the pinned state. Hiding drops both flags immediately, without
    // waiting for an animation to end.
    page->OpenPlayList_Button_Click();
    QCOMPARE(hides.size(), 1);
    QVERIFY(!page->BooleanShow);
    QVERIFY(!page->BooleanSizeChanged);
    QCOMPARE(page->PlayerY.To(), std::optional<double>(0));
}

void PlayerPageTest::hidingWhileRaisingDoesNotPin() {
    auto page = makePage(600);
    page->audioList.AudioTracks().assign(records(3));
    page->OpenPlayList_Button_Click();
    page->OpenPlayList_Button_Click();
    // The raise that was cut short must not complete into the pinned state.
    QTest::qWait(PlayerPage::showDurationMs + 120);
    QVERIFY(!page->BooleanShow);
    QVERIFY(!page->BooleanSizeChanged);
    // A size change restarts the show animation only while the panel is pinned. Resizing therefore
    // makes a pin left behind by the interrupted raise visible as a started storyboard.
    QSignalSpy shows(&page->ShowPlaylistStoryboard, &platform::Storyboard::began);
    page->Player_Grid.setActualHeight(800);
    page->Player_SizeChanged();
    QCOMPARE(shows.size(), 0);
}

void PlayerPageTest::sizeChange_data() {
    QTest::addColumn<QString>("state");
    QTest::newRow("pinned open") << QStringLiteral("pinned");
    QTest::newRow("raising") << QStringLiteral("raising");
    QTest::newRow("at rest") << QStringLiteral("rest");
}

void PlayerPageTest::sizeChange() {
    QFETCH(QString, state);
    auto page = makePage(600);
    page->audioList.AudioTracks().assign(records(3));
    // The pinned state is reached by ending a drag past half way, which pins directly. The raising
    // state comes from the button, and no event loop runs between that click and the size change,
    // so its animation cannot complete in between.
    if (state == QLatin1String("pinned")) {
        page->PlayerY.setTo(-300.0);
        page->Player_Grid_ManipulationCompleted(-300);
    } else if (state == QLatin1String("raising")) {
        page->OpenPlayList_Button_Click();
    }
    // Read before the resize, because the expectations below depend on the state the resize met.
    const bool pinned = page->BooleanSizeChanged;
    QCOMPARE(pinned, state == QLatin1String("pinned"));
    const std::optional<double> targetBefore = page->PlayerY.To();
    QSignalSpy shows(&page->ShowPlaylistStoryboard, &platform::Storyboard::began);

    page->Player_Grid.setActualHeight(800);
    page->Player_SizeChanged();

    // Only a pinned panel follows the new height: its compact offset becomes -(800 - 180) = -620
    // with a duration of 0, so it jumps there without moving visibly. A raise under way keeps -420
    // and 180 ms, and a panel at rest still has no offset to go to.
    QCOMPARE(shows.size(), pinned ? 1 : 0);
    QCOMPARE(page->PlayerCompactHight.To(), pinned || state == QLatin1String("raising")
                                                ? std::optional<double>(pinned ? -620 : -420)
                                                : std::nullopt);
    QCOMPARE(page->PlayerCompactHight.Duration(), pinned ? 0 : 180);
    // The drag's target keeps its value until the next drag or toggle.
    QCOMPARE(page->PlayerY.To(), targetBefore);
}

// --- The playlist ---

void PlayerPageTest::playlistShowsTheFirst300_data() {
    // The page shows at most 300 entries: one count lies above the limit, one below it, and one is
    // empty.
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("shown");
    QTest::newRow("450 tracks") << 450 << 300;
    QTest::newRow("3 tracks") << 3 << 3;
    QTest::newRow("empty") << 0 << 0;
}

void PlayerPageTest::playlistShowsTheFirst300() {
    QFETCH(int, count);
    QFETCH(int, shown);
    // With the player closed, the rows can come only from the shared play list, not from the
    // player's items.
    closePlayer();
    const AudioTrackList tracks = records(count);
    Data::Lists::PlayList().assign(tracks);
    auto page = makePage();
    page->audioList.AudioTracks().assign(records(2)); // an earlier list goes
    // The source is filled through a future, so the rows may be read only after it has finished.
    // They are then compared by pointer: the page shows the list's own records, in order.
    page->GetAudioListSource().waitForFinished();
    QCOMPARE(page->AudioList.count(), shown);
    for (int i = 0; i < shown; ++i)
        QVERIFY(page->AudioList.itemAt(i) == tracks.at(i));
}

void PlayerPageTest::tapMovesThePlayerWithoutPlaying() {
    const AudioTrackList tracks = catalogueTracks(4);
    // The number matters below: the record appended later must land at row 4, just past the
    // player's last item.
    QCOMPARE(tracks.size(), 4);
    openPlayer(tracks, 0);
    auto page = makePage();
    page->GetAudioListSource().waitForFinished();
    QCOMPARE(page->AudioList.count(), 4);
    QCOMPARE(page->audioList.PlaybackIndex, 0);

    page->AudioList_ItemClick(2);
    // The playback list moves within the click itself. The track title and the marked row follow
    // through later events, which is why those are waited for.
    QCOMPARE(MediaPlayerHelper::playbackList()->CurrentItemIndex(), 2);
    QTRY_COMPARE(MediaPlayerHelper::track().Title(), tracks.at(2)->title);
    QTRY_COMPARE(page->audioList.PlaybackIndex, 2);
    // Gives playback time to start, in case the move had triggered it, before the state is
    // checked.
    QTest::qWait(100);
    QVERIFY(MediaPlayerHelper::player().CurrentState() != MediaPlayerState::Playing);

    // An entry without a playlist item (its source failed, or it came later) is ignored.
    page->audioList.AudioTracks().append(record(QStringLiteral("elsewhere")));
    // Row 4 exists on the page but not in the player, and row 17 exists in neither. Both leave the
    // player at item 2.
    page->AudioList_ItemClick(4);
    QCOMPARE(MediaPlayerHelper::playbackList()->CurrentItemIndex(), 2);
    page->AudioList_ItemClick(17);
    QCOMPARE(MediaPlayerHelper::playbackList()->CurrentItemIndex(), 2);
}

void PlayerPageTest::arrivalAndLeaving_data() {
    QTest::addColumn<bool>("playing");
    QTest::newRow("player closed") << false;
    QTest::newRow("player with a track") << true;
}

void PlayerPageTest::arrivalAndLeaving() {
    QFETCH(bool, playing);
    const AudioTrackList tracks = catalogueTracks(3);
    if (playing)
        openPlayer(tracks, 1);
    else
        closePlayer();
    // Filled in both cases, so a closed player still gets a page with three rows, just without a
    // marked one.
    Data::Lists::PlayList().assign(tracks);
    auto shell = makeShell();
    MediaPlayerControl& miniPlayer = shell->Player();
    // Made visible by hand so that the page has something to collapse on arrival, with or without
    // a track.
    miniPlayer.setVisibility(platform::Visibility::Visible);

    QVERIFY(shell->ContentFrame.Navigate<PlayerPage>());
    auto* page = qobject_cast<PlayerPage*>(shell->ContentFrame.Content());
    QVERIFY(page);
    QCOMPARE(shell->TitlePage.Text(), QStringLiteral("СЕЙЧАС ИГРАЕТ"));
    QCOMPARE(shell->ViewModel.Num(), 6);
    QCOMPARE(miniPlayer.Visibility(), platform::Visibility::Collapsed);
    QCOMPARE(page->AudioList.count(), 3);
    QCOMPARE(page->audioList.PlaybackIndex, playing ? 1 : -1);

    QVERIFY(shell->ContentFrame.Navigate(platform::PageType::of<OtherPage>()));
    // Leaving brings the mini player back only if a track is open. With a closed player it stays
    // collapsed, although it was visible before the page was opened.
    QCOMPARE(miniPlayer.Visibility(), playing ? platform::Visibility::Visible : platform::Visibility::Collapsed);
}

// --- Rows ---

void PlayerPageTest::rowHoverAndMenu() {
    auto page = makePage();
    const AudioTrackList tracks = records(3);
    page->audioList.AudioTracks().assign(tracks);

    // PointerReleased selects the row and turns Focused() off; PointerExited turns it on. The
    // selection matters beyond the highlight: the download action falls back to it when it is
    // given no row.
    page->AudioDataGrid_PointerReleased(1);
    QVERIFY(!tracks.at(1)->Focused());
    QVERIFY(page->AudioList.SelectedItem() == tracks.at(1));
    page->AudioDataGrid_PointerExited(1);
    QVERIFY(tracks.at(1)->Focused());

    // The menu keeps the record itself as its data context, and the tapped row becomes the
    // selected one.
    page->AudioDataGrid_RightTapped(2, 40, 50);
    QVERIFY(page->AudioFlyout.isOpen());
    QVERIFY(page->AudioFlyout.DataContext() == tracks.at(2));
    QCOMPARE(page->AudioFlyout.position(), QPointF(40, 50));
    QVERIFY(page->AudioList.SelectedItem() == tracks.at(2));
}

void PlayerPageTest::rowAddRemoveAndSearch() {
    // A catalogue track that is not in the user's list.
    const QList<sandbox::Track> own = m_sandbox->userTracks();
    AudioTracksPtr stranger;
    for (const sandbox::Track& t : m_sandbox->catalogue())
        if (!own.contains(t) && !stranger)
            stranger = fromCatalogue(t);
    QVERIFY(stranger);
    // The page is not placed in the shell's frame, yet its artist search navigates there. The
    // shell therefore has to exist before that action is used.
    auto shell = makeShell();
    auto page = makePage();
    page->audioList.AudioTracks().assign({record(QStringLiteral("x")), stranger});
    const QString title = *stranger->title;

    // The action switches between adding and removing. The first use adds the track, and the later
    // one from the menu finds it added and removes it.
    page->AddTrack_Click(1);
    QVERIFY(stranger->Added());
    QCOMPARE(m_notices.last().text, QStringLiteral("%1 - успешно добавлен!").arg(title));
    // Asks the sandbox, not the page: the change must have reached the service, not just the row's
    // flag.
    QCOMPARE(m_sandbox->userTracks().size(), own.size() + 1);

    // The menu acts on its record, also when the list changed under it.
    page->AudioDataGrid_RightTapped(1, 0, 0);
    // The insertion moves the track from row 1 to row 2 and puts "x" at row 1. A menu that
    // remembered the row number would now act on "x".
    page->audioList.AudioTracks().insert(0, record(QStringLiteral("y")));
    page->FlyoutAddTrack_Click();
    QVERIFY(!stranger->Added());
    QCOMPARE(m_notices.last().text, QStringLiteral("%1 - успешно удалён!").arg(title));
    QCOMPARE(m_sandbox->userTracks().size(), own.size());

    page->AudioDataGrid_RightTapped(2, 0, 0);
    page->SearchByArtist_Click();
    QVERIFY(!page->AudioFlyout.isOpen());
    QVERIFY(qobject_cast<SearchAudio*>(shell->ContentFrame.Content()));
    QCOMPARE(shell->TitlePage.Text(), QLatin1Char('"') + *stranger->artist + QLatin1Char('"'));
}

void PlayerPageTest::rowDownloadAndCancel() {
    const AudioTrackList tracks = catalogueTracks(1);
    const AudioTracksPtr track = tracks.first();
    // Slow enough to be cancelled while it runs.
    m_sandbox->setAudioFaults(*track->url, {.bytesPerSecond = 2000});
    // An address that cannot be downloaded, so this start fails.
    auto unnamed = record(QStringLiteral("q"), QStringLiteral("fd://5"));
    // Row 0 is the slow track that can be cancelled while it runs, row 1 the one whose start
    // fails.
    auto page = makePage();
    page->audioList.AudioTracks().assign({track, unnamed});

    // No row and nothing selected: nothing.
    page->DowloadFlyoutTracks_Click(-1);
    QCOMPARE(Data::Lists::ActiveDownloads().count(), 0);

    page->DowloadFlyoutTracks_Click(0);
    QCOMPARE(track->DownloadStatus(), platform::BackgroundTransferStatus::Running);
    QVERIFY(Data::Lists::ActiveDownloads().contains(track));
    // Kept so that the checks below can tell that this operation was dropped and that the next
    // start made a different one.
    const platform::DownloadOperationPtr first = track->download;
    QVERIFY(first);

    // The hovered row, while it runs: cancelled and gone from the list.
    page->AudioDataGrid_PointerReleased(0);
    page->DowloadFlyoutTracks_Click(-1);
    QCOMPARE(track->DownloadStatus(), platform::BackgroundTransferStatus::Canceled);
    QVERIFY(!Data::Lists::ActiveDownloads().contains(track));
    QVERIFY(!DownloadTrackHelper::requestOperations.contains(first));

    // The next use starts a new download, which the menu of its row cancels.
    page->DowloadFlyoutTracks_Click(0);
    QCOMPARE(track->DownloadStatus(), platform::BackgroundTransferStatus::Running);
    QVERIFY(track->download && track->download != first);
    page->AudioDataGrid_RightTapped(0, 0, 0);
    page->FlyoutDowloadTracks_Click();
    QCOMPARE(track->DownloadStatus(), platform::BackgroundTransferStatus::Canceled);
    QVERIFY(!Data::Lists::ActiveDownloads().contains(track));

    // A start that fails shows the download notice and leaves the row as it was.
    m_notices.clear();
    page->DowloadFlyoutTracks_Click(1);
    // The list was emptied just before, so this counts the failed start alone and not the
    // cancelled downloads above.
    QCOMPARE(m_notices.size(), 1);
    QCOMPARE(m_notices.first().glyph, QString(QChar(0xEA39)));
    QCOMPARE(m_notices.first().text, QStringLiteral("Что-то пошло ни так."));
    QVERIFY(!Data::Lists::ActiveDownloads().contains(unnamed));
}

// --- Timeline and artwork ---

void PlayerPageTest::timelineAndArtwork() {
    // No track is open, so no playback progress competes with the times set by hand below.
    closePlayer();
    auto shell = makeShell();
    QVERIFY(shell->ContentFrame.Navigate<PlayerPage>());
    auto* page = qobject_cast<PlayerPage*>(shell->ContentFrame.Content());
    QSignalSpy art(&page->TrackArtStoryboard, &platform::Storyboard::began);
    // The page's loaded event fades the artwork in, as does every new picture.
    QTRY_COMPARE(art.size(), 1);
    page->image_ImageOpened();
    QCOMPARE(art.size(), 2);

    // The flag belongs to the player helper, not to the page, and stays set until the thumb is
    // released. The release at the end of the test keeps it from carrying over.
    page->ThumbPressed();
    QVERIFY(MediaPlayerHelper::timelineFocusFlag);
    // Values are seconds: 3599 is 59 * 60 + 59. Minutes run on past an hour, so 6000 shows as
    // 100:00 and not as hours.
    page->TimeLine_ValueChanged(3599);
    QCOMPARE(page->TimePosition.Text(), QStringLiteral("59:59"));
    page->TimeLine_ValueChanged(6000);
    QCOMPARE(page->TimePosition.Text(), QStringLiteral("100:00"));
    page->ThumbReleased(125.7);
    QVERIFY(!MediaPlayerHelper::timelineFocusFlag);
}

// Provides main() with the application object and runs the private slots. The .moc include after
// it is needed because classes with Q_OBJECT are defined in this source file.
QTEST_MAIN(PlayerPageTest)
#include "tst_player_page.moc"
