/*
 * Checks how AudioListHelper fills a page's track list and marks the entry being played. A test
 * puts saved tracks and running downloads into the shared Data::Lists, hands over fetched tracks,
 * waits for the returned future and then looks at the model and at the track objects. Marking goes
 * through the static SetPlayback, which matches a media item's properties against the list of the
 * helper created last. The order of construction therefore matters as much as the order of calls.
 */
#include "PlayerFixture.h"
#include "playback/AudioListHelper.h"
#include "playback/MediaPlayerHelper.h"
#include "service/Lists.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Zandole::Helpers;
using SDK::Data::AudioTrackList;
using SDK::Data::AudioTracksPtr;

namespace {

// Tracks made without an address all share the default one, which some tests use to make a
// download match.
AudioTracksPtr track(const platform::OptionalText& aid, const platform::OptionalText& title,
                     const platform::OptionalText& url = QStringLiteral("http://h/x")) {
    auto t = std::make_shared<SDK::Data::AudioTracks>();
    t->aid = aid;
    t->title = title;
    t->url = url;
    return t;
}

// Sets the file, its path and the local status together: the three things preparation copies to a
// matching fetched track.
AudioTracksPtr stored(const QString& aid, const QString& title, const QString& path) {
    auto t = track(aid, title);
    t->file = std::make_shared<platform::StorageFile>(path);
    t->localUri = path;
    t->setLocalStatus(true);
    return t;
}

// A property is inserted only when a value is given, so an absent title leaves the item without
// the property, which is not the same as an empty title.
platform::MediaPlaybackItemPtr itemFor(const platform::OptionalText& aid,
                                       const platform::OptionalText& title) {
    auto source = platform::MediaSource::CreateFromUri(QStringLiteral("http://h/x"));
    if (aid)
        source->CustomProperties().Insert("trackid", *aid);
    if (title)
        source->CustomProperties().Insert("title", *title);
    return std::make_shared<platform::MediaPlaybackItem>(source);
}

// Keeps the event loop turning until the future is done, as a preparation may need a worker thread
// and then the UI thread to finish. A timeout here marks the test as failed but leaves only this
// function, not its caller.
void prepare(AudioListHelper& helper, const AudioTrackList& tracks, bool b) {
    QFuture<void> done = helper.PreparationTrackList(tracks, b);
    QTRY_VERIFY(done.isFinished());
}

// A list view as the helper sees it: a top margin for its items.
class ListView : public QObject {
    Q_OBJECT
    Q_PROPERTY(double itemsTopMargin MEMBER itemsTopMargin)
public:
    // Reached by its property name through Qt's meta-object system; 48 is the value a thickness of
    // 0 must leave alone.
    double itemsTopMargin = 48;
};

} // namespace

// Preparing a page's list while the player is Closed (no playlist in this process).
class AudioListHelperTest : public QObject {
    Q_OBJECT

private slots:
    // The two lists outlive a single test, so they are emptied after each test and each data row;
    // otherwise saved tracks or downloads would match in the next one.
    void cleanup();

    void entriesWithAnEmptyAddressAreLeftOut();
    void storedFileStateIsCopied_data();
    void storedFileStateIsCopied();
    void copiesNotifyOnTheUiThread();
    void runningDownloadReplacesTheFirstOccurrence();
    void withoutBNothingIsTakenIn();
    void laterPreparationWins_data();
    void laterPreparationWins();
    void closedPlayerMarksNothing();
    void setPlaybackMarkingRules();
    void mostRecentInstanceIsMarked();
    void setThickKeepsOrSetsTheTopMargin();
};

void AudioListHelperTest::cleanup() {
    Data::Lists::LocalTracks().clear();
    Data::Lists::ActiveDownloads().clear();
}

void AudioListHelperTest::entriesWithAnEmptyAddressAreLeftOut() {
    AudioListHelper helper;
    // Just the first entry goes: its address is present but empty, whereas an address that is
    // absent altogether keeps its entry.
    const AudioTrackList tracks{track("1", "a", QString("")), track("2", "b", std::nullopt),
                                track("3", "c", QString("x"))};
    // Marked beforehand to show that preparation also clears an old playback mark.
    tracks[2]->setPlaybackStatus(true);
    prepare(helper, tracks, true);
    QCOMPARE(helper.AudioTracks().items(), (AudioTrackList{tracks[1], tracks[2]}));
    QVERIFY(!tracks[2]->PlaybackStatus());
}

void AudioListHelperTest::storedFileStateIsCopied_data() {
    QTest::addColumn<AudioTrackList>("saved");
    QTest::addColumn<AudioTrackList>("fetched");
    QTest::addColumn<QList<QString>>("expectedFiles"); // per fetched entry; "" = none
    QTest::newRow("match without a stored file copies nothing")
        << AudioTrackList{track("1", "a")} << AudioTrackList{track("1", "a")} << QList<QString>{""};
    // One saved record serves both equal entries, and the track between them stays without a file.
    QTest::newRow("two fetched entries equal to one saved record")
        << AudioTrackList{stored("1", "a", "/m/a.mp3")}
        << AudioTrackList{track("1", "a"), track("2", "b"), track("1", "a")}
        << QList<QString>{"/m/a.mp3", "", "/m/a.mp3"};
    // Id and title must both agree, and the title with its case: "a" is not "A".
    QTest::newRow("same id, other title") << AudioTrackList{stored("1", "a", "/m/a.mp3")}
                                          << AudioTrackList{track("1", "A")} << QList<QString>{""};
    QTest::newRow("absent and empty ids differ")
        << AudioTrackList{stored("", "a", "/m/a.mp3")}
        << AudioTrackList{track(std::nullopt, "a"), track("", "a")}
        << QList<QString>{"", "/m/a.mp3"};
    // The record in the middle matches too but has no file, so it neither ends the search nor
    // wipes what was found; the third one then overrides the first.
    QTest::newRow("the last saved record with a file wins")
        << AudioTrackList{stored("1", "a", "/m/first.mp3"), track("1", "a"),
                          stored("1", "a", "/m/second.mp3")}
        << AudioTrackList{track("1", "a")} << QList<QString>{"/m/second.mp3"};
}

void AudioListHelperTest::storedFileStateIsCopied() {
    QFETCH(AudioTrackList, saved);
    QFETCH(AudioTrackList, fetched);
    QFETCH(QList<QString>, expectedFiles);
    Data::Lists::LocalTracks().assign(saved);
    AudioListHelper helper;
    prepare(helper, fetched, true);
    for (int i = 0; i < fetched.size(); ++i) {
        const AudioTracksPtr& t = fetched.at(i);
        const QString expected = expectedFiles.at(i);
        // A track without a file gives a null string, which QCOMPARE treats as equal to the empty
        // one in the table.
        QCOMPARE(t->file ? t->file->Path() : QString(), expected);
        QCOMPARE(t->localUri.value_or(QString()), expected);
        QCOMPARE(t->LocalStatus(), !expected.isEmpty());
    }
}

void AudioListHelperTest::copiesNotifyOnTheUiThread() {
    Data::Lists::LocalTracks().assign({stored("1", "a", "/m/a.mp3")});
    const AudioTracksPtr shown = track("1", "a");
    // Stays null if the signal never comes, so a missing notification fails the comparison as
    // well.
    QThread* notifiedOn = nullptr;
    // A direct connection runs the lambda in the thread that emits, which is what makes
    // currentThread() tell where the copy was made. A queued one would run here in any case and
    // prove nothing.
    connect(
        shown.get(), &SDK::Data::AudioTracks::LocalStatusChanged, this,
        [&notifiedOn] { notifiedOn = QThread::currentThread(); }, Qt::DirectConnection);
    AudioListHelper helper;
    prepare(helper, {shown}, true);
    QCOMPARE(notifiedOn, QThread::currentThread());
}

void AudioListHelperTest::runningDownloadReplacesTheFirstOccurrence() {
    const AudioTracksPtr download = track("9", "d", QString("http://h/same"));
    Data::Lists::ActiveDownloads().append(download);
    // The download shares its address with the second and third entries but neither id nor title,
    // so the address alone decides; only the entry at index 1 is exchanged.
    const AudioTrackList fetched{track("1", "a"), track("2", "b", QString("http://h/same")),
                                 track("3", "c", QString("http://h/same"))};
    AudioListHelper helper;
    // Created before the preparation so that it counts the exchange, which must show up as a
    // single dataChanged.
    QSignalSpy replaced(&helper.AudioTracks(), &QAbstractItemModel::dataChanged);
    prepare(helper, fetched, true);
    QCOMPARE(helper.AudioTracks().items(), (AudioTrackList{fetched[0], download, fetched[2]}));
    QCOMPARE(replaced.size(), 1);
}

void AudioListHelperTest::withoutBNothingIsTakenIn() {
    Data::Lists::LocalTracks().assign({stored("1", "a", "/m/a.mp3")});
    // Has the same address as the fetched track, so it would take that track's place if downloads
    // were considered.
    const AudioTracksPtr download = track("9", "d", QString("http://h/x"));
    Data::Lists::ActiveDownloads().append(download);
    const AudioTrackList fetched{track("1", "a")};
    AudioListHelper helper;
    // Called directly and not through prepare(), because the future must already be finished on
    // return, without the event loop running.
    QFuture<void> done = helper.PreparationTrackList(fetched, false);
    QVERIFY(done.isFinished()); // nothing to wait for
    QCOMPARE(helper.AudioTracks().items(), fetched);
    QVERIFY(!fetched[0]->file);
    QVERIFY(!fetched[0]->LocalStatus());
}

void AudioListHelperTest::laterPreparationWins_data() {
    QTest::addColumn<bool>("secondB");
    QTest::newRow("second waits for its worker too") << true;
    QTest::newRow("second is ready at once") << false;
}

void AudioListHelperTest::laterPreparationWins() {
    QFETCH(bool, secondB);
    // A saved track makes the first call wait for a worker.
    Data::Lists::LocalTracks().assign({stored("1", "a", "/m/a.mp3")});
    const AudioTrackList first{track("1", "a"), track("2", "b")};
    const AudioTrackList second{track("3", "c")};
    AudioListHelper helper;
    // Both calls are made before the event loop runs again, so the first is still under way when
    // the second begins.
    QFuture<void> earlier = helper.PreparationTrackList(first, true);
    QFuture<void> later = helper.PreparationTrackList(second, secondB);
    // The overtaken call must finish its future too, or whoever waits for it would hang; its
    // tracks just no longer reach the list.
    QTRY_VERIFY(earlier.isFinished() && later.isFinished());
    QCOMPARE(helper.AudioTracks().items(), second);
}

void AudioListHelperTest::closedPlayerMarksNothing() {
    QCOMPARE(MediaPlayerHelper::player().CurrentState(), platform::MediaPlayerState::Closed);
    AudioListHelper helper;
    // Lies outside a list of two, so a search for the playing track could not leave it as it is,
    // whether it found something or not.
    helper.PlaybackIndex = 5;
    prepare(helper, {track("1", "a"), track("2", "b")}, true);
    QCOMPARE(helper.PlaybackIndex, 5);
    for (const auto& t : helper.AudioTracks().items())
        QVERIFY(!t->PlaybackStatus());
}

void AudioListHelperTest::setPlaybackMarkingRules() {
    AudioListHelper helper;
    // Entries 1 and 3 are separate objects with the same id and title, so the marks show which of
    // them was chosen.
    const AudioTrackList list{track("1", "a"), track("2", "b"), track("3", "c"), track("2", "b")};
    prepare(helper, list, false);

    AudioListHelper::SetPlayback(nullptr, true);
    QCOMPARE(helper.PlaybackIndex, -1);

    AudioListHelper::SetPlayback(itemFor("2", "b"), true); // the first of equal entries
    QCOMPARE(helper.PlaybackIndex, 1);
    QVERIFY(list[1]->PlaybackStatus() && !list[3]->PlaybackStatus());

    AudioListHelper::SetPlayback(itemFor("3", "c"), true); // clears the previous mark
    QCOMPARE(helper.PlaybackIndex, 2);
    QVERIFY(!list[1]->PlaybackStatus() && list[2]->PlaybackStatus());

    // The index falls back to -1, yet track 3 keeps its mark, because nothing was found to move
    // the mark to.
    AudioListHelper::SetPlayback(itemFor("7", "z"), true); // not in the list
    QCOMPARE(helper.PlaybackIndex, -1);
    QVERIFY(list[2]->PlaybackStatus());

    // The old mark is found through the index, and that is -1 since the last step; so tracks 1 and
    // 3 are now both marked.
    AudioListHelper::SetPlayback(itemFor("1", "a"), true); // cannot clear the old mark now
    QCOMPARE(helper.PlaybackIndex, 0);
    QVERIFY(list[0]->PlaybackStatus() && list[2]->PlaybackStatus());

    // With false the index moves from 0 to 1 and track 2 is marked, while track 1 keeps its mark.
    AudioListHelper::SetPlayback(itemFor("2", "b"), false); // marks, clears nothing
    QCOMPARE(helper.PlaybackIndex, 1);
    QVERIFY(list[0]->PlaybackStatus() && list[1]->PlaybackStatus());

    // The id 2 is in the list, but an item without a title matches no entry that has one.
    AudioListHelper::SetPlayback(itemFor("2", std::nullopt), true); // absent title
    QCOMPARE(helper.PlaybackIndex, -1);
}

void AudioListHelperTest::mostRecentInstanceIsMarked() {
    AudioListHelper first;
    // Being constructed later, this helper takes over as the most recent one, although its list is
    // still empty.
    AudioListHelper second;
    QCOMPARE(AudioListHelper::MostRecent(), &second);
    const AudioTrackList list{track("1", "a")};
    prepare(first, list, false);
    AudioListHelper::SetPlayback(itemFor("1", "a"), true);
    QVERIFY(!list[0]->PlaybackStatus()); // only the most recent instance's list is searched
    // The search ran over the empty list of the second helper and found nothing, although the
    // first one holds the very track.
    QCOMPARE(second.PlaybackIndex, -1);
}

void AudioListHelperTest::setThickKeepsOrSetsTheTopMargin() {
    ListView view;
    AudioListHelper::SetThick(&view, 0);
    QCOMPARE(view.itemsTopMargin, 48.0);
    AudioListHelper::SetThick(&view, 12);
    QCOMPARE(view.itemsTopMargin, 12.0);
    // Has no itemsTopMargin property, and SetThick must report that by throwing, not pass over it
    // in silence.
    QObject plain;
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, AudioListHelper::SetThick(&plain, 3));
}

// Runs the slots on the application's main thread, the UI thread that the notifications are
// checked against.
QTEST_MAIN(AudioListHelperTest)
#include "tst_audio_list_helper.moc"
