// The track list control, the list page pattern, the own audio page and the mini player,
// driven without a window against the sandbox and the real player (null output).

#include "../player/PlayerFixture.h"
#include "Controls/AudioListElement.h"
#include "Controls/MediaPlayerControl.h"
#include "Pages/AudioPages/MyAudioPage.h"
#include "Pages/AudioPages/PopularPage.h"
#include "Pages/OtherPages/DownloadsPage.h"
#include "Pages/AudioPages/SearchAudio.h"
#include "Pages/OtherPages/MainPage.h"
#include "Pages/PlayerPage.h"
#include "SandboxSignIn.h"
#include "TestEnvironment.h"
#include "app/App.h"
#include "app/ApplicationResources.h"
#include "platform/Window.h"
#include "playback/DownloadTrackHelper.h"
#include "playback/MediaPlayerHelper.h"
#include "sandbox/Sandbox.h"
#include "service/Lists.h"
#include "service/NotifyChannel.h"
#include "service/UserData.h"

#include <QtTest>

using namespace Zandole;
using Helpers::AudioListHelper;
using Helpers::MediaPlayerHelper;
using SDK::Data::AudioTrackList;
using SDK::Data::AudioTracksPtr;

namespace {

// How many handlers the list's view-changing event has.
struct ListViewPeek : SubListView {
    // QObject::receivers() is protected. Naming it through the derived struct gives access, and
    // because the resulting pointer is a QObject member pointer, it can be called on a plain
    // SubListView; no ListViewPeek object is ever made.
    static int viewChangingHandlers(const SubListView& list) {
        const auto receivers = &ListViewPeek::receivers;
        return (list.*receivers)(SIGNAL(ViewChanging(double)));
    }
};

// Gives an empty string when no notice has been set, so a comparison with an expected text fails
// instead of reading an empty optional.
QString lastNotice() { return NotifyChannel::NotifyContext().NotifyText().value_or(QString()); }

// Reads the id back from the playback queue's current item, not from the app's own play list, so
// it tells what the player was really given. With no current item or no id property the result is
// empty.
QString currentTrackId() {
    const auto item = MediaPlayerHelper::playbackList()->CurrentItem();
    return item ? item->Source()->CustomProperties().Text(Strings::PlayerKeys::TrackIdKey).value_or(QString()) : QString();
}

// The REST requests the sandbox received (audio streams that a playing track fetches
// are not among them).
std::vector<sandbox::Request> restRequests(const sandbox::Sandbox& service) {
    // Copies the matching requests in the order of arrival, so front() is the earliest REST
    // request since the last clearRequests() or reset().
    std::vector<sandbox::Request> rest;
    for (const sandbox::Request& request : service.requests())
        if (request.path.startsWith("/method/"))
            rest.push_back(request);
    return rest;
}

// The slash and the ".xml" make the whole method name match: "audio.get" counts "/audio.get.xml"
// but not "/audio.getAlbums.xml". Each match adds 1 through the bool result.
int requestsFor(const sandbox::Sandbox& service, const char* method) {
    int n = 0;
    for (const sandbox::Request& request : service.requests())
        n += request.path.endsWith(QByteArray("/") + method + ".xml");
    return n;
}

} // namespace

// Qt Test runs initTestCase() once, then init() and cleanup() around every test function and every
// data row. The sandbox service therefore lives through the whole run, while the app, the frame
// and the shell are built anew for each row. The media player and the Data::Lists collections are
// reached through static calls and outlive a row, so tests must seed, clear or put back what they
// rely on there.
class ListPagesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    // Must stay the first test: it needs a player that is still closed, Qt Test runs slots in
    // declaration order, and init() does not close the player after a test that played something.
    void miniPlayerStaysHiddenWhileClosed();
    void playWindow_data();
    void playWindow();
    void trackWithoutAddressDoesNothing();
    void selectionModeTapsSelect();
    void commandBarPlay_data();
    void commandBarPlay();
    void addThenDeleteUsesLocalId();
    void rowDownloadActsOnItsRowAndCancelRemovesAtOnce();
    void rowMenuActsOnItsRecordAfterTheListChanged();
    void rowShading_data();
    void rowShading();

    void sources_data();
    void sources();
    void backRestoresWithoutRequest_data();
    void backRestoresWithoutRequest();
    void menuOpenLoadsAnew();
    void headerRule_data();
    void headerRule();
    void headerHandlerAttachedOnce();
    void laterLoadWins();
    void missingAlbumRecordLoadsAll();
    void shuffleOnEmptyList();
    void leavingShowsMiniPlayer();

    void thumbReleaseSeeksWholeSeconds();
    void nowPlayingOpensPlayerPage();

private:
    // Returns null when the own audio page is not the one shown; the callers that go on without
    // checking rely on the shell opening it.
    MyAudioPage* openOwnAudio();
    MyAudioPage* shownAudioPage() const;
    // With duplicateAt of -1 no duplicate is made. Otherwise both indexes must lie within count,
    // since they are used unchecked.
    AudioTrackList makeList(int count, int duplicateOf = -1, int duplicateAt = -1) const;

    std::unique_ptr<test::TestEnvironment> m_environment;
    std::unique_ptr<sandbox::Sandbox> m_service;
    std::unique_ptr<App> m_app;
    std::unique_ptr<platform::Frame> m_root;
    // Borrowed and set anew by each init(). Use it only within a test function, because cleanup()
    // takes down the frame the shell was opened in.
    MainPage* m_shell = nullptr;
    // A list shown by a standalone control.
    Data::TrackCollection m_tracks;
};

void ListPagesTest::initTestCase() {
    m_service = std::make_unique<sandbox::Sandbox>();
}

void ListPagesTest::init() {
    m_environment = std::make_unique<test::TestEnvironment>();
    // The sandbox is shared by all rows, so what an earlier test added, deleted or requested has
    // to go before the new sign-in.
    m_service->reset();
    test::signInTo(*m_service);
    // rowShading() changes the width of this shared window; the reset and the fixed width give
    // each test the same starting layout.
    platform::Window::Current().reset();
    platform::Window::Current().setBoundsWidth(1100);
    m_app = std::make_unique<App>();
    m_root = std::make_unique<platform::Frame>();
    // Navigating creates the shell and starts its requests, so the service, the sign-in, the
    // window and the app must all be ready before this point.
    m_root->Navigate<MainPage>();
    m_shell = MainPage::rootMainPage();
    QVERIFY(m_shell);
    // The shell's user request ends before the shell can go.
    QTRY_VERIFY(!m_shell->UserName.Text().isEmpty());
}

void ListPagesTest::cleanup() {
    // These three hold static state that would carry pages, records and running operations over
    // into the next row. They are emptied while the frame and the app still exist.
    ListPage::DropAllCaches();
    Data::Lists::ActiveDownloads().clear();
    Helpers::DownloadTrackHelper::requestOperations.clear();
    m_tracks.clear();
    m_root.reset();
    // Objects released with deleteLater() normally wait for the event loop. Sending the deferred
    // deletes here makes them go while the app is still there, before m_app is reset.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A load the shell began may still wait for its album timer; it ends here, its page
    // gone, instead of being torn down unfinished with the application at the end.
    QTest::qWait(50);
    m_app.reset();
    // The download tests slow the audio down to 2000 bytes per second; without this the setting
    // could reach the next test.
    m_service->clearAudioFaults();
    m_environment.reset();
}

void ListPagesTest::cleanupTestCase() {
    // The player may still be playing audio that the sandbox serves, so it is paused before the
    // sandbox goes.
    MediaPlayerHelper::player().Pause();
    m_service.reset();
}

// Asks the frame's content for the page it displays, which need not be the content object itself.
// Gives null for an empty frame and for a page of another type.
MyAudioPage* ListPagesTest::shownAudioPage() const {
    platform::Page* content = m_shell->ContentFrame.Content();
    return content ? qobject_cast<MyAudioPage*>(content->displayedPage()) : nullptr;
}

// The shell opened the own audio page; waits for its first list.
MyAudioPage* ListPagesTest::openOwnAudio() {
    MyAudioPage* page = shownAudioPage();
    // An inactive ring means the first list is already there and nothing is left to wait for. The
    // spy can be made after this check because no event loop runs in between, so the signal cannot
    // slip past.
    if (page && page->progressRing.IsActive()) {
        QSignalSpy shown(page, &TrackListPage::loadFinished);
        // On failure QVERIFY executes a plain "return;", which does not compile in a function
        // returning a pointer; the lambda gives it a void function to leave. A timeout is thus
        // recorded as a failure, but the page is still returned to the caller.
        [&] { QVERIFY(shown.wait(10000)); }();
    }
    return page;
}

AudioTrackList ListPagesTest::makeList(int count, int duplicateOf, int duplicateAt) const {
    // All records share one real, playable address; only the id, which is the row number as text,
    // tells them apart. The tests use this to read a row number out of currentTrackId().
    const QString url = m_service->catalogue().first().url;
    AudioTrackList list;
    for (int i = 0; i < count; ++i)
        list.append(test::makeTrack(QString::number(i), url));
    // Only the id and then the title are copied, so the duplicate stays an object of its own that
    // merely equals the earlier record.
    if (duplicateAt >= 0)
        list[duplicateAt]->aid = list.at(duplicateOf)->aid;
    if (duplicateAt >= 0)
        list[duplicateAt]->title = list.at(duplicateOf)->title;
    return list;
}

// --- Track list control ---

void ListPagesTest::miniPlayerStaysHiddenWhileClosed() {
    // States the precondition: once the player has left the closed state, the checks below would
    // say nothing about a closed one.
    QCOMPARE(MediaPlayerHelper::player().CurrentState(), platform::MediaPlayerState::Closed);
    AudioListElement control;
    m_tracks.assign(makeList(3));
    control.AudioList.setItemsSource(&m_tracks);
    MediaPlayerControl& player = m_shell->Player();
    QCOMPARE(player.Visibility(), platform::Visibility::Collapsed);
    // Opening the row menu, entering selection mode and leaving it again each touch the mini
    // player's visibility elsewhere; with a closed player none of them may bring it up.
    control.AudioDataGrid_RightTapped(1, 0, 0);
    control.SelectButton_Click();
    control.CancleSelectMode_Click();
    QCOMPARE(player.Visibility(), platform::Visibility::Collapsed);
}

void ListPagesTest::playWindow_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("tapped");
    QTest::addColumn<int>("duplicateAt"); // a second record equal to the tapped one
    QTest::addColumn<int>("firstPlayed");
    QTest::addColumn<int>("played");

    // The rows fix the window rule. A tap below row 300 queues from row 0. A later tap queues from
    // the tapped row, but no later than count - 300, so that the queue stays full: for 1000
    // records and row 899 that is min(899, 700) = 700, and the track stands at 899 - 700 = 199 in
    // the queue.
    QTest::newRow("1000, tap 299") << 1000 << 299 << -1 << 0 << 300;
    QTest::newRow("1000, tap 300") << 1000 << 300 << -1 << 300 << 300;
    QTest::newRow("1000, tap 899") << 1000 << 899 << -1 << 700 << 300;
    QTest::newRow("exactly 300, tap 250") << 300 << 250 << -1 << 0 << 300;
    // Row 400 is tapped and equals row 5. The first match is taken, 5 is below 300, so the queue
    // starts at 0 with row 5 current.
    QTest::newRow("duplicate: first decides") << 1000 << 5 << 400 << 0 << 300;
    // Row 900 is tapped and equals row 350. Taken as row 900 the queue would start at 700; taken
    // as the first match it starts at 350, with the current index 0.
    QTest::newRow("duplicate past 300") << 1000 << 350 << 900 << 350 << 300;
}

void ListPagesTest::playWindow() {
    QFETCH(int, count);
    QFETCH(int, tapped);
    QFETCH(int, duplicateAt);
    QFETCH(int, firstPlayed);
    QFETCH(int, played);

    AudioListElement control;
    m_tracks.assign(makeList(count, tapped, duplicateAt));
    control.AudioList.setItemsSource(&m_tracks);
    // Tapping the duplicate plays as the first of the two.
    control.AudioList_ItemClick(duplicateAt >= 0 ? duplicateAt : tapped);

    const AudioTrackList list = Data::Lists::PlayList().snapshot();
    // The play list keeps everything from the first queued row to the end, while the player's
    // queue is capped. Tapping row 300 of 1000 leaves 700 records in the play list and 300 items
    // in the queue.
    QCOMPARE(list.size(), qsizetype(count - firstPlayed));
    QCOMPARE(list.first(), m_tracks.at(firstPlayed));
    QCOMPARE(MediaPlayerHelper::playbackList()->ItemCount(), qsizetype(played));
    QCOMPARE(MediaPlayerHelper::playbackList()->CurrentItemIndex(), tapped - firstPlayed);
    QCOMPARE(currentTrackId(), QString::number(tapped));
}

void ListPagesTest::trackWithoutAddressDoesNothing() {
    AudioListElement control;
    AudioTrackList list = makeList(3);
    // The address is an optional, so there are two ways to have none: present but empty on row 1,
    // and not set at all on row 2.
    list[1]->url = QString();
    list[2]->url.reset();
    m_tracks.assign(list);
    control.AudioList.setItemsSource(&m_tracks);
    // The play list is seeded with a single foreign record, so that any write to it shows as a
    // difference.
    const AudioTrackList before{test::makeTrack("sentinel", QStringLiteral("x"))};
    Data::Lists::PlayList().assign(before);
    control.AudioList_ItemClick(1);
    control.AudioList_ItemClick(2);
    QCOMPARE(Data::Lists::PlayList().snapshot(), before);
}

void ListPagesTest::selectionModeTapsSelect() {
    AudioListElement control;
    m_tracks.assign(makeList(5));
    control.AudioList.setItemsSource(&m_tracks);
    const AudioTrackList before{test::makeTrack("sentinel", QStringLiteral("x"))};
    Data::Lists::PlayList().assign(before);

    control.AudioDataGrid_RightTapped(1, 10, 10);
    // Entering selection mode through the menu selects the row the menu was opened on, here row 1.
    // That is why the later tap on row 1 takes it out again.
    control.SelectButton_Click();
    QVERIFY(control.AudioList.isMultipleSelection());
    QVERIFY(control.AudioCommandBar.isVisible());
    control.AudioList_ItemClick(3);
    control.AudioList_ItemClick(0);
    control.AudioList_ItemClick(1); // deselects
    control.StartPlaybcak_Click();  // the menu's play does nothing either
    control.AudioDataGrid_PointerReleased(4);
    // The selection keeps the order of the taps, not of the list: row 3 comes before row 0. Row 4,
    // where the pointer was only released, is not part of it.
    QCOMPARE(control.AudioList.SelectedItems(), (AudioTrackList{m_tracks.at(3), m_tracks.at(0)}));
    QCOMPARE(Data::Lists::PlayList().snapshot(), before);
}

void ListPagesTest::commandBarPlay_data() {
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("played");
    QTest::newRow("350 selected") << 350 << 300;
    // A played count of -1 marks the case in which the play list must stay as it was.
    QTest::newRow("none selected") << 0 << -1;
}

void ListPagesTest::commandBarPlay() {
    QFETCH(int, selected);
    QFETCH(int, played);
    AudioListElement control;
    m_tracks.assign(makeList(400));
    control.AudioList.setItemsSource(&m_tracks);
    const AudioTrackList before{test::makeTrack("sentinel", QStringLiteral("x"))};
    Data::Lists::PlayList().assign(before);

    // Row 10 lies outside the rows 399 down to 50 that the 350-record case selects, so deselecting
    // it does not disturb that selection.
    control.AudioDataGrid_RightTapped(10, 0, 0);
    control.SelectButton_Click();
    control.AudioList_ItemClick(10); // deselect the menu's row: the selection is built below
    for (int i = 0; i < selected; ++i)
        control.AudioList_ItemClick(399 - i); // selection order differs from list order
    control.Play_Click();

    // Play leaves selection mode in both cases, even when nothing was selected and nothing plays.
    QCOMPARE(control.AudioList.SelectionMode(), ListViewSelectionMode::None);
    QVERIFY(!control.AudioCommandBar.isVisible());
    if (played < 0) {
        QCOMPARE(Data::Lists::PlayList().snapshot(), before);
        return;
    }
    // As with a tapped row, the play list takes all 350 records while the queue holds the first
    // 300 of them.
    QCOMPARE(Data::Lists::PlayList().snapshot().size(), qsizetype(selected));
    QCOMPARE(MediaPlayerHelper::playbackList()->ItemCount(), qsizetype(played));
    QCOMPARE(MediaPlayerHelper::playbackList()->CurrentItemIndex(), 0);
    // The first record selected was row 399, so it plays first although it is the last one in the
    // list.
    QCOMPARE(currentTrackId(), QStringLiteral("399"));
    QCOMPARE(m_shell->Player().Visibility(), platform::Visibility::Visible);
}

void ListPagesTest::addThenDeleteUsesLocalId() {
    // A track of another owner, added from the list and deleted again.
    const sandbox::Track& other = m_service->catalogue().at(m_service->catalogue().size() - 1);
    // Precondition of the scenario: only a track of another owner gets a separate id when it is
    // added to the user's own recordings.
    QVERIFY(other.ownerId != m_service->userId());
    AudioTracksPtr track = test::makeTrack(other.aid, other.url, other.ownerId);
    track->title = other.title;
    AudioListElement control;
    m_tracks.assign({track});
    control.AudioList.setItemsSource(&m_tracks);

    control.AddTrack_Click(0);
    QVERIFY(track->Added());
    // Adding stores the id of the user's new copy in local_id and leaves aid alone. The delete
    // needs this second id, so the two must differ for the check below to mean anything.
    QVERIFY(track->local_id && *track->local_id != other.aid);
    QCOMPARE(lastNotice(), AudioListElement::addedText(other.title));
    // Copied before the delete, which resets local_id on the record.
    const QString localId = *track->local_id;

    // Drops the add request, so that the delete is the only one counted below.
    m_service->clearRequests();
    control.AudioDataGrid_RightTapped(0, 0, 0);
    // The same menu item adds or deletes depending on Added(); the record is marked as added, so
    // this call deletes.
    control.FlyoutAddTrack_Click();
    QCOMPARE(lastNotice(), AudioListElement::deletedText(other.title));
    QVERIFY(!track->Added());
    QVERIFY(!track->local_id);
    const auto requests = restRequests(*m_service);
    QCOMPARE(requests.size(), size_t(1));
    QVERIFY(requests.front().path.contains("audio.delete"));
    // The request must carry the id of the user's copy. The track's original aid would name the
    // other owner's recording.
    QVERIFY2(requests.front().rawQuery.contains(("audio_id=" + localId).toUtf8()), requests.front().rawQuery.constData());

    // A second delete of a track no longer in the list fails with its notice.
    track->setAdded(true);
    // The mark was set by hand and local_id is gone, so the click takes the delete path for a
    // recording the user no longer has.
    control.AddTrack_Click(0);
    QCOMPARE(lastNotice(), AudioListElement::deleteFailedText(other.title));
    // A failed delete must leave the mark as it was; it is cleared only when the service has
    // really removed the track.
    QVERIFY(track->Added());
}

void ListPagesTest::rowDownloadActsOnItsRowAndCancelRemovesAtOnce() {
    // Slow enough for the downloads to be still running when their status is checked and when they
    // are cancelled.
    m_service->setAudioFaults({.bytesPerSecond = 2000});
    AudioListElement control;
    m_tracks.assign(makeList(3));
    for (int i = 0; i < 3; ++i)
        m_tracks.at(i)->url = m_service->catalogue().at(i).url;
    control.AudioList.setItemsSource(&m_tracks);

    // The pointer last moved over row 2; the button of row 0 is pressed (touch).
    control.AudioDataGrid_PointerReleased(2);
    // The button passes its own row. Status and downloads list must follow that argument and not
    // the row remembered from the pointer.
    control.DowloadFlyoutTracks_Click(0);
    const AudioTracksPtr row0 = m_tracks.at(0);
    QCOMPARE(row0->DownloadStatus(), platform::BackgroundTransferStatus::Running);
    QCOMPARE(m_tracks.at(2)->DownloadStatus(), platform::BackgroundTransferStatus::Idle);
    QVERIFY(Data::Lists::ActiveDownloads().contains(row0));

    // Cancel from the menu of row 0: gone from the downloads list at once.
    control.AudioDataGrid_RightTapped(0, 0, 0);
    // The menu item toggles: on a record whose download is running it cancels instead of starting
    // a second one.
    control.FlyoutDowloadTracks_Click();
    QCOMPARE(row0->DownloadStatus(), platform::BackgroundTransferStatus::Canceled);
    QVERIFY(!Data::Lists::ActiveDownloads().contains(row0));

    // In selection mode the selected records are downloaded, in selection order.
    control.AudioDataGrid_RightTapped(2, 0, 0);
    // This selects row 2, the tap adds row 1, and the button of row 0 is then pressed. Its own row
    // is ignored in selection mode, so rows 2 and 1 are downloaded and row 0 is not.
    control.SelectButton_Click();
    control.AudioList_ItemClick(1);
    control.DowloadFlyoutTracks_Click(0);
    QTRY_COMPARE(Data::Lists::ActiveDownloads().items(), (AudioTrackList{m_tracks.at(2), m_tracks.at(1)}));
    QVERIFY(!control.AudioList.isMultipleSelection());
    // The loop works on a copy, because cancelling a download removes it from the active list at
    // once.
    const AudioTrackList running = Data::Lists::ActiveDownloads().items();
    for (const AudioTracksPtr& track : running)
        Helpers::DownloadTrackHelper::CancelTrackDownload(track);
}

// The list changes while the row menu is open (a record comes in before the row): the
// menu's items still act on the record it was opened on.
void ListPagesTest::rowMenuActsOnItsRecordAfterTheListChanged() {
    // Keeps the download started at the end running until its status has been checked.
    m_service->setAudioFaults({.bytesPerSecond = 2000});
    const QList<sandbox::Track> own = m_service->userTracks();
    AudioTrackList tracks;
    for (const sandbox::Track& t : m_service->catalogue()) {
        // Tracks the user already owns are left out, so that the menu item adds. The first two
        // fill the list and the third is the record that comes in later.
        if (tracks.size() < 3 && !own.contains(t)) {
            tracks.append(test::makeTrack(t.aid, t.url, t.ownerId));
            tracks.last()->title = t.title;
        }
    }
    QCOMPARE(tracks.size(), qsizetype(3));
    AudioListElement control;
    m_tracks.assign({tracks.at(0), tracks.at(1)});
    control.AudioList.setItemsSource(&m_tracks);
    const AudioTracksPtr opened = tracks.at(1);

    control.AudioDataGrid_RightTapped(1, 0, 0);
    // The opened record moves from row 1 to row 2 and tracks.at(0) takes row 1. A menu that
    // remembered only the row number would add the wrong record.
    m_tracks.insert(0, tracks.at(2));
    control.FlyoutAddTrack_Click();
    QVERIFY(opened->Added());
    QCOMPARE(lastNotice(), AudioListElement::addedText(*opened->title));
    QVERIFY(!tracks.at(0)->Added());

    control.AudioDataGrid_RightTapped(2, 0, 0);
    // The opposite shift: the menu was opened on row 2, the record moves back to row 1, and row 2
    // no longer exists in a list of two.
    m_tracks.removeAt(0);
    control.FlyoutDowloadTracks_Click();
    QCOMPARE(opened->DownloadStatus(), platform::BackgroundTransferStatus::Running);
    QCOMPARE(Data::Lists::ActiveDownloads().items(), AudioTrackList{opened});
}

void ListPagesTest::rowShading_data() {
    QTest::addColumn<double>("width");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("index");
    QTest::addColumn<QColor>("shade");
    // The limit itself still counts as narrow; shading starts just above it, hence the rows with
    // middle + 1.
    const double middle = ApplicationResources::instance().middleWindowSize();
    // Red is the colour handed in for the row. Getting it back shows that the override left the
    // container alone.
    const QColor untouched(Qt::red);
    QTest::newRow("narrow: untouched") << middle << true << 0 << untouched;
    QTest::newRow("wide dark even") << middle + 1 << true << 4 << QColor(30, 30, 30);
    QTest::newRow("wide dark odd") << middle + 1 << true << 3 << QColor(Qt::transparent);
    QTest::newRow("wide light even") << middle + 1 << false << 0 << QColor(225, 225, 225);
}

void ListPagesTest::rowShading() {
    QFETCH(double, width);
    QFETCH(bool, dark);
    QFETCH(int, index);
    QFETCH(QColor, shade);
    platform::Window::Current().setBoundsWidth(width);
    m_app->clrTest = dark;
    SubListView list;
    QCOMPARE(list.PrepareContainerForItemOverride(index, QColor(Qt::red)), shade);
}

// --- Own audio page and the pattern ---

void ListPagesTest::sources_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("grouped");
    QTest::newRow("own") << 0 << "audio.get" << "аудиозаписи, все" << false;
    QTest::newRow("bookmarks") << 1 << "fave.getPosts" << "закладки" << true;
    QTest::newRow("news") << 2 << "newsfeed.get" << "новости" << true;
    QTest::newRow("wall") << 3 << "wall.get" << "стена" << true;
}

void ListPagesTest::sources() {
    QFETCH(int, index);
    QFETCH(QString, method);
    QFETCH(QString, button);
    QFETCH(bool, grouped);
    MyAudioPage* page = openOwnAudio();
    QVERIFY(page);
    QVERIFY(MyAudioPage::loadDataTest);
    // The page opens on source 0, and setting the same index again would start no load.
    if (index == 0)
        page->SourceList.setSelectedIndex(1); // away first, so that 0 is a change
    if (index == 0) {
        // The spy can follow the index change because the load ends from the event loop; the ring
        // is still active when setSelectedIndex() returns, as checked below.
        QSignalSpy away(page, &TrackListPage::loadFinished);
        QVERIFY(away.wait(10000));
    }
    // The page's first load has already asked for audio.get, so the log is cleared to count only
    // the request of this change.
    m_service->clearRequests();
    QSignalSpy finished(page, &TrackListPage::loadFinished);
    page->SourceList.setSelectedIndex(index);
    QVERIFY(page->progressRing.IsActive());
    QVERIFY(finished.wait(10000));
    QCOMPARE(requestsFor(*m_service, method.toUtf8().constData()), 1);
    QCOMPARE(page->SourceButton.Text(), button);
    QCOMPARE(page->MyAudioList().AudioList.isGrouped(), grouped);
    // Albums divide only the user's own recordings, so the album list is off for the three grouped
    // sources.
    QCOMPARE(page->AlbumList.IsEnabled(), !grouped);
    QVERIFY(!page->progressRing.IsActive());
    QCOMPARE(page->ShuffleText.Text(), QStringLiteral("В случайном порядке (%1)").arg(page->audioList->AudioTracks().count()));
    QVERIFY(page->audioList->AudioTracks().count() > 0);
    if (grouped) {
        // Groups stand together, in the order of their first post.
        const AudioTrackList shown = page->MyAudioList().AudioList.Items();
        QStringList groups;
        // Notes a post only when it differs from the one before. Posts A A B A give the list A, B,
        // A, in which A is a duplicate, so a group torn apart is found.
        for (const AudioTracksPtr& track : shown)
            if (groups.isEmpty() || groups.last() != *track->post)
                groups.append(*track->post);
        QCOMPARE(groups.removeDuplicates(), qsizetype(0));
    } else {
        // The ungrouped source also fills the shared list of own recordings, which must match the
        // page in size.
        QCOMPARE(Data::Lists::MyAudio().size(), page->audioList->AudioTracks().count());
    }
}

void ListPagesTest::backRestoresWithoutRequest_data() {
    QTest::addColumn<int>("source");
    QTest::newRow("plain") << 0;
    QTest::newRow("grouped") << 1;
}

void ListPagesTest::backRestoresWithoutRequest() {
    QFETCH(int, source);
    MyAudioPage* page = openOwnAudio();
    QVERIFY(page);
    if (source != 0) {
        QSignalSpy finished(page, &TrackListPage::loadFinished);
        page->SourceList.setSelectedIndex(source);
        QVERIFY(finished.wait(10000));
    }
    SubListView& list = page->MyAudioList().AudioList;
    const AudioTrackList shownBefore = list.Items();
    QVERIFY(shownBefore.size() >= 3);
    // An offset other than 0, so that a restored position can be told from a list that starts at
    // the top.
    list.reportViewChanging(120);

    // Forward to another page; meanwhile another list is the newest and a track of
    // the cached list starts playing there, and a download of its second track starts.
    m_shell->ContentFrame.Navigate<DownloadsPage>(); // a page that fetches nothing
    QCOMPARE(ListPage::frameOf<MyAudioPage>().get(), page);
    AudioListHelper elsewhere;
    const AudioTracksPtr playing = shownBefore.at(0);
    // The mark is cleared by hand, so that finding it set after going back proves that the restore
    // put it there.
    playing->setPlaybackStatus(false);
    AudioListElement other;
    Data::TrackCollection otherTracks;
    otherTracks.assign({playing});
    other.AudioList.setItemsSource(&otherTracks);
    other.SetPlayList(playing);
    QTRY_COMPARE(currentTrackId(), *playing->aid);
    // The restored list marks the playing track once the player has opened it.
    QTRY_VERIFY(MediaPlayerHelper::CurrentState() != platform::MediaPlayerState::Closed);
    // A second object for the same track, built by hand with no transfer behind it. Its id matches
    // row 1 while its post does not, which lets the checks below see both that it replaced the
    // record and that the grouping kept the old post.
    auto download = std::make_shared<SDK::Data::AudioTracks>();
    download->url = shownBefore.at(1)->url;
    download->aid = shownBefore.at(1)->aid;
    download->title = shownBefore.at(1)->title;
    download->post = QStringLiteral("elsewhere");
    download->setDownloadStatus(platform::BackgroundTransferStatus::Running);
    Data::Lists::ActiveDownloads().append(download);
    // Playing from the other list must not have marked the record already, or the later check
    // would prove nothing.
    QVERIFY(!playing->PlaybackStatus());

    m_service->clearRequests();
    // The spy is made before GoBack(), so that the signal is caught however early it comes.
    QSignalSpy restored(page, &TrackListPage::restored);
    m_shell->ContentFrame.GoBack();
    QCOMPARE(shownAudioPage(), page); // the cached instance's view is shown again
    QTRY_COMPARE(restored.count(), 1);
    // The paths are collected so that a failure names the unexpected requests. Audio streams are
    // filtered out, since the track playing elsewhere may fetch its data at any time.
    QStringList made;
    for (const auto& request : restRequests(*m_service))
        made.append(QString::fromUtf8(request.path));
    QVERIFY2(made.isEmpty(), qPrintable(made.join(' ')));
    // Says what the restore saw when the mark is missing.
    QVERIFY2(playing->PlaybackStatus(),
             qPrintable(QStringLiteral("player state %1, newest list is the page's: %2, marked row %3")
                            .arg(int(MediaPlayerHelper::CurrentState()))
                            .arg(AudioListHelper::MostRecent() == page->audioList.get())
                            .arg(page->audioList->PlaybackIndex)));
    QCOMPARE(list.isGrouped(), source != 0);
    QCOMPARE(list.VerticalOffset(), 120.0);
    const AudioTrackList shownAfter = list.Items();
    QCOMPARE(shownAfter.size(), shownBefore.size());
    // The record shown on row 1 must now be the download object, so that its progress is visible
    // on this page.
    QCOMPARE(shownAfter.at(1), download); // the running download shows on the restored page
    QCOMPARE(shownAfter.at(0), shownBefore.at(0));
    if (source == 0) {
        // Compares addresses: the plain list is bound to the page's own collection, not to a copy
        // of it.
        QCOMPARE(list.PlainItemsSource(), &page->audioList->AudioTracks());
        QCOMPARE(list.pendingOffset(), 120.0);
    } else {
        // The group of row 1 is still the post it had before, and not "elsewhere" from the
        // download that took its place.
        QCOMPARE(list.GroupedItemsSource()->data(list.GroupedItemsSource()->index(1, 0), TrackGroupingModel::GroupRole)
                     .toString(),
                 *shownBefore.at(1)->post);
    }
    // The restored instance's later playing marks go to its new preparation.
    QCOMPARE(AudioListHelper::MostRecent(), page->audioList.get());
    Data::Lists::ActiveDownloads().clear();
}

void ListPagesTest::menuOpenLoadsAnew() {
    MyAudioPage* page = openOwnAudio();
    // Forward and back twice: the same instance comes back each time.
    for (int round = 0; round < 2; ++round) {
        // The instance left behind is kept in the cache, and GoBack() takes it from there instead
        // of building a new page.
        m_shell->ContentFrame.Navigate<PopularPage>();
        QVERIFY(ListPage::frameOf<MyAudioPage>());
        QSignalSpy restored(page, &TrackListPage::restored);
        m_shell->ContentFrame.GoBack();
        QCOMPARE(shownAudioPage(), page);
        QTRY_COMPARE(restored.count(), 1);
    }
    m_shell->ContentFrame.Navigate<PopularPage>();
    m_service->clearRequests();
    // Opening the page from the menu, unlike going back, drops the cached instance, so the lists
    // are requested again.
    m_shell->SplitViewTopList_ItemClick(0);
    QVERIFY(!ListPage::frameOf<MyAudioPage>());
    MyAudioPage* fresh = openOwnAudio();
    QVERIFY(fresh && fresh != page);
    QCOMPARE(requestsFor(*m_service, "audio.get"), 1);
    QCOMPARE(requestsFor(*m_service, "audio.getAlbums"), 1);
    QVERIFY(!m_shell->ContentFrame.CanGoBack()); // the own audio page is the bottom
}

void ListPagesTest::headerRule_data() {
    QTest::addColumn<QList<double>>("offsets");
    QTest::addColumn<bool>("grouped");
    QTest::addColumn<bool>("hides");
    QTest::addColumn<bool>("shows");
    QTest::addColumn<double>("margin");
    // The columns follow one rule: pos holds the previous offset, and a pos of 0 means the new
    // offset is only recorded. After that a step must exceed 5 to count: 100 to 105 does nothing,
    // 100 to 106 hides.
    QTest::newRow("pos 0 only records") << QList<double>{200} << false << false << false << 70.0;
    QTest::newRow("step of 5 keeps") << QList<double>{100, 105} << false << false << false << 70.0;
    QTest::newRow("step of 6 hides") << QList<double>{100, 106} << false << true << false << 70.0;
    // The step is downwards and long enough, but an offset of 70 or less shows the header instead
    // of hiding it.
    QTest::newRow("step of 6 at 70 shows") << QList<double>{64, 70} << false << false << true << 70.0;
    QTest::newRow("up by 6 shows") << QList<double>{300, 294} << false << false << true << 70.0;
    // Only a grouped list changes its top margin, from 70 to 5 when the header hides; the plain
    // rows keep 70 either way.
    QTest::newRow("grouped hide thins") << QList<double>{100, 200} << true << true << false << 5.0;
    // 100 is recorded, 200 hides the header and sets the margin to 5, and 60 lies 140 further up,
    // so the header returns and the margin is 70 again.
    QTest::newRow("grouped show widens") << QList<double>{100, 200, 60} << true << true << true << 70.0;
    // Going from 100 to 0 shows the header and leaves pos at 0. The jump to 200 is therefore only
    // recorded and does not hide it.
    QTest::newRow("back at 0 only records") << QList<double>{100, 0, 200} << false << false << true << 70.0;
}

void ListPagesTest::headerRule() {
    QFETCH(QList<double>, offsets);
    QFETCH(bool, grouped);
    QFETCH(bool, hides);
    QFETCH(bool, shows);
    QFETCH(double, margin);
    MyAudioPage* page = openOwnAudio();
    if (grouped) {
        QSignalSpy finished(page, &TrackListPage::loadFinished);
        page->SourceList.setSelectedIndex(1);
        QVERIFY(finished.wait(10000));
    }
    // The expected values hold only from this starting state, with no offset recorded and the full
    // margin for the header.
    QCOMPARE(page->pos, 0.0);
    QCOMPARE(page->MyAudioList().AudioList.itemsTopMargin(), 70.0);
    QSignalSpy hidden(&page->HideHeaderStoryboard, &platform::Storyboard::began);
    QSignalSpy shown(&page->ShowHeaderStoryboard, &platform::Storyboard::began);
    for (double offset : offsets)
        page->MyAudioList().AudioList.reportViewChanging(offset);
    QCOMPARE(hidden.count() > 0, hides);
    QCOMPARE(shown.count() > 0, shows);
    QCOMPARE(page->pos, offsets.last());
    QCOMPARE(page->MyAudioList().AudioList.itemsTopMargin(), margin);

    // While an animation runs, another request of it does nothing; once it is over,
    // it runs again.
    QTRY_VERIFY(page->HideHeaderStoryboard.GetCurrentState() != platform::ClockState::Active);
    // A pos other than 0 makes the next call act instead of only recording its offset; 100 to 200
    // is a hiding step.
    page->pos = 100;
    hidden.clear();
    page->HederAnimationControls(200);
    page->HederAnimationControls(300);
    QCOMPARE(hidden.count(), 1);
    QCOMPARE(page->HideHeaderStoryboard.GetCurrentState(), platform::ClockState::Active);
    // Filling means the animation has ended and holds its final value, from which it may begin
    // again.
    QTRY_COMPARE(page->HideHeaderStoryboard.GetCurrentState(), platform::ClockState::Filling);
    page->HederAnimationControls(400);
    QCOMPARE(hidden.count(), 2);
}

void ListPagesTest::headerHandlerAttachedOnce() {
    MyAudioPage* page = openOwnAudio();
    // Goes from plain to grouped, back to plain and to grouped again, so that the list is prepared
    // several times in both forms. Attaching a handler with each load would raise the count above
    // 1.
    for (int source : {1, 0, 2}) {
        QSignalSpy finished(page, &TrackListPage::loadFinished);
        page->SourceList.setSelectedIndex(source);
        QVERIFY(finished.wait(10000));
    }
    QCOMPARE(ListViewPeek::viewChangingHandlers(page->MyAudioList().AudioList), 1);
}

void ListPagesTest::laterLoadWins() {
    MyAudioPage* page = openOwnAudio();
    QSignalSpy finished(page, &TrackListPage::loadFinished);
    // No event loop runs between the two changes, so the first load is still unfinished when the
    // second begins.
    page->SourceList.setSelectedIndex(1); // bookmarks...
    page->SourceList.setSelectedIndex(3); // ...then the wall at once
    // Both loads report their end. The signal's first argument says whether the load was shown or
    // dropped, so the count is awaited and the two results are read in order.
    QTRY_COMPARE(finished.count(), 2);
    QCOMPARE(finished.at(0).at(0).toBool(), false); // the older load is dropped
    QCOMPARE(finished.at(1).at(0).toBool(), true);
    QCOMPARE(page->SourceButton.Text(), QStringLiteral("стена"));
    // Only the wall's records are shown (every one of them comes from the user's wall).
    const AudioTrackList shown = page->MyAudioList().AudioList.Items();
    QVERIFY(!shown.isEmpty());
    // The log still holds everything since the start of the test; wall.get must appear exactly
    // once in it.
    const int wallTracks = [&] {
        int n = 0;
        for (const sandbox::Request& request : m_service->requests())
            n += request.path.contains("wall.get");
        return n;
    }();
    QCOMPARE(wallTracks, 1);
    QCOMPARE(page->ShuffleText.Text(), QStringLiteral("В случайном порядке (%1)").arg(page->audioList->AudioTracks().count()));
}

void ListPagesTest::missingAlbumRecordLoadsAll() {
    MyAudioPage* page = openOwnAudio();
    QVERIFY(page && page->Albums());
    QCOMPARE(page->AlbumList.SelectedIndex(), 0);
    // No album record stands at the selected index: the album handler does nothing and
    // the own recordings load without an album filter.
    page->AlbumList.setSelectedIndex(int(page->Albums()->size()) + 3);
    // Used for two waits in a row: away to the bookmarks and then back to the own recordings,
    // because source 0 loads again only after a change.
    QSignalSpy finished(page, &TrackListPage::loadFinished);
    page->SourceList.setSelectedIndex(1);
    QVERIFY(finished.wait(10000));
    // Cleared after the detour, so that the first REST request left is the one for the own
    // recordings.
    m_service->clearRequests();
    page->SourceList.setSelectedIndex(0);
    QVERIFY(finished.wait(10000));
    QCOMPARE(page->SourceButton.Text(), QStringLiteral("аудиозаписи, все"));
    QCOMPARE(page->audioList->AudioTracks().count(), qsizetype(m_service->userTracks().size()));
    QCOMPARE(requestsFor(*m_service, "audio.getAlbums"), 0); // fetched once per instance
    QVERIFY(!restRequests(*m_service).front().rawQuery.contains("album_id"));
}

void ListPagesTest::shuffleOnEmptyList() {
    MyAudioPage* page = openOwnAudio();
    page->audioList->AudioTracks().clear();
    // The shuffle setting outlives a test. It is put to a known value before the spy is attached,
    // so that this change is not counted.
    MediaPlayerHelper::track().setShuffle(false);
    QSignalSpy changed(&MediaPlayerHelper::track(), &Helpers::NowAudio::ShuffleChanged);
    page->ShuffleButtonClick();
    QCOMPARE(changed.count(), 0);
    QVERIFY(!MediaPlayerHelper::track().Shuffle());
    // With tracks, a random one plays from a shuffled play list.
    QSignalSpy finished(page, &TrackListPage::loadFinished);
    page->SourceList.setSelectedIndex(2);
    QVERIFY(finished.wait(10000));
    // The news source has filled the list again, so the same click now has tracks to play.
    page->ShuffleButtonClick();
    QVERIFY(MediaPlayerHelper::track().Shuffle());
    QVERIFY(MediaPlayerHelper::playbackList()->ShuffleEnabled());
    // The shuffled play list takes all the tracks shown, not just the one that starts.
    QCOMPARE(Data::Lists::PlayList().size(), qsizetype(page->MyAudioList().AudioList.count()));
    // Put back because init() does not reset it, and a later test would otherwise play in random
    // order.
    MediaPlayerHelper::track().setShuffle(false);
}

void ListPagesTest::leavingShowsMiniPlayer() {
    MyAudioPage* page = openOwnAudio();
    AudioListElement& control = page->MyAudioList();
    control.AudioList_ItemClick(0);
    // The mini player shows only once the player has left the closed state, so the visibility
    // checks below have to wait for that.
    QTRY_VERIFY(MediaPlayerHelper::player().CurrentState() != platform::MediaPlayerState::Closed);
    control.AudioDataGrid_RightTapped(0, 0, 0);
    control.SelectButton_Click();
    // Selection mode hides the mini player even while a track is loaded.
    QCOMPARE(m_shell->Player().Visibility(), platform::Visibility::Collapsed);
    m_shell->ContentFrame.Navigate<PopularPage>();
    // Selection mode was never cancelled on the page; leaving it has to bring the mini player
    // back.
    QCOMPARE(m_shell->Player().Visibility(), platform::Visibility::Visible);
}

// --- Mini player ---

void ListPagesTest::thumbReleaseSeeksWholeSeconds() {
    AudioListElement control;
    m_tracks.assign(makeList(1));
    // The track must last longer than the 125 seconds the test seeks to.
    m_tracks.at(0)->url = m_service->largeAudioUrl(44 + 22050 * 2 * 300);
    control.AudioList.setItemsSource(&m_tracks);
    control.AudioList_ItemClick(0);
    QTRY_VERIFY(MediaPlayerHelper::player().CurrentState() == platform::MediaPlayerState::Playing);
    // A paused player does not move on by itself, so the position can be compared exactly after
    // the seek.
    MediaPlayerHelper::player().Pause();
    QTRY_VERIFY(MediaPlayerHelper::player().CurrentState() == platform::MediaPlayerState::Paused);

    MediaPlayerControl& player = m_shell->Player();
    // While the thumb is held the flag is set; it must be cleared again on release.
    player.ThumbPressed();
    QVERIFY(MediaPlayerHelper::timelineFocusFlag);
    player.TimeLine_ValueChanged(125.7);
    // The fraction is cut off, not rounded: 125.7 becomes 125 seconds, which is 2 minutes and 5
    // seconds. Rounding would show 02:06.
    QCOMPARE(player.TimePosition.Text(), QStringLiteral("02:05"));
    player.ThumbReleased(125.7);
    QVERIFY(!MediaPlayerHelper::timelineFocusFlag);
    // The seek takes the same whole seconds as the label, and the player may need a moment to
    // report the new position.
    QTRY_COMPARE(MediaPlayerHelper::player().Position(), 125.0);
    player.TimeLine_ValueChanged(6000);
    // 6000 seconds are 100 minutes; the label has no hours, so the minutes run past 59 and take a
    // third digit.
    QCOMPARE(player.TimePosition.Text(), QStringLiteral("100:00"));
    MediaPlayerHelper::player().Pause();
}

void ListPagesTest::nowPlayingOpensPlayerPage() {
    m_shell->Player().NowPlaying_Click();
    // The menu's selection and the title must follow, although the page was opened from the mini
    // player and not from the menu.
    QCOMPARE(m_shell->SplitViewTopList.SelectedIndex(), 6);
    QCOMPARE(m_shell->TitlePage.Text(), QStringLiteral("СЕЙЧАС ИГРАЕТ"));
    QVERIFY(qobject_cast<PlayerPage*>(m_shell->ContentFrame.Content()));
    // The artwork fade-in begins with each opened picture.
    QSignalSpy began(&m_shell->Player().TrackArtStoryboard, &platform::Storyboard::began);
    m_shell->Player().image_ImageOpened();
    m_shell->Player().image_ImageOpened();
    // Unlike the header animation, which ignores a request while it is running, this one begins
    // again at once for the second picture.
    QCOMPARE(began.count(), 2);
}

// Supplies main() with an application object. The moc include below it is needed because the
// Q_OBJECT class is declared in this .cpp and not in a header.
QTEST_MAIN(ListPagesTest)
#include "tst_list_pages.moc"
