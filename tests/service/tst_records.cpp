/*
 * Checks the AudioTracks record and the lists that hold it: change signals, shared ownership,
 * thread of creation and destruction, and access from script and item views. A record is held by
 * shared pointers, so a change made through one holder shows in the others and in each list row
 * that carries it. The lists reached through Data::Lists last for the whole run, so a test that
 * fills one empties it again. Tests about threads let the event loop run where a deletion has to
 * travel back to the main thread.
 */
#include "service/AudioTracks.h"
#include "service/Constants.h"
#include "service/Lists.h"
#include "service/XmlExtractHelper.h"

#include <QAbstractItemModelTester>
#include <QJSEngine>
#include <QSignalSpy>
#include <QtConcurrent>
#include <QtTest>
#include <thread>

using namespace SDK::Data;
using platform::BackgroundTransferStatus;

class RecordsTest : public QObject {
    Q_OBJECT

private slots:
    void newRecordDefaults();
    void everyAssignmentNotifies_data();
    void everyAssignmentNotifies();
    void noHandlerOnlyStores();
    void sharedRecordShowsChangeEverywhere();
    void recordsMadeOnWorkersBelongToUiThread();
    void recordsDroppedOnWorkersDieOnUiThread();
    void listsStartEmpty();
    void activeDownloadsEmitsPreciseRowSignals();
    void recordsReachScriptOwnedByCpp();
    void rowsExposeMembersAsRoles();
    void constants();
};

void RecordsTest::newRecordDefaults() {
    AudioTracks t;
    QVERIFY(t.Focused());
    QVERIFY(!t.Added() && !t.LocalStatus() && !t.PlaybackStatus());
    QCOMPARE(t.DownloadStatus(), BackgroundTransferStatus::Idle);
    QCOMPARE(t.Percent(), 0.0);
    QCOMPARE(t.length, 0);
    QVERIFY(!t.aid && !t.url && !t.title && !t.post && !t.BytesDownload());
    QVERIFY(!t.download && !t.file);
}

// Each name has to match both a property of the record and a branch in everyAssignmentNotifies. A
// name without a branch would assign nothing and leave the counts at 0 instead of 2.
void RecordsTest::everyAssignmentNotifies_data() {
    QTest::addColumn<QString>("member");
    for (const char* m : {"Added", "Focused", "LocalStatus", "PlaybackStatus", "DownloadStatus",
                          "Percent", "BytesDownload"})
        QTest::newRow(m) << QString(m);
}

void RecordsTest::everyAssignmentNotifies() {
    QFETCH(QString, member);
    AudioTracks t;
    QSignalSpy named(&t, &AudioTracks::PropertyChanged);
    // Finding the property by name lets one test spy on the notify signal of whichever member the
    // row names.
    const QMetaProperty property =
        t.metaObject()->property(t.metaObject()->indexOfProperty(member.toLatin1()));
    QSignalSpy own(&t, property.notifySignal());
    // Assign the current value twice: each assignment notifies.
    for (int i = 0; i < 2; ++i) {
        if (member == "Added")
            t.setAdded(t.Added());
        if (member == "Focused")
            t.setFocused(t.Focused());
        if (member == "LocalStatus")
            t.setLocalStatus(t.LocalStatus());
        if (member == "PlaybackStatus")
            t.setPlaybackStatus(t.PlaybackStatus());
        if (member == "DownloadStatus")
            t.setDownloadStatus(t.DownloadStatus());
        if (member == "Percent")
            t.setPercent(t.Percent());
        if (member == "BytesDownload")
            t.setBytesDownload(t.BytesDownload());
    }
    // Two assignments of an unchanged value must give two general signals carrying the member's
    // name and two of the member's own signal. A setter that skipped equal values would give 0
    // here.
    QCOMPARE(named.count(), 2);
    QCOMPARE(named.at(0).at(0).toString(), member);
    QCOMPARE(own.count(), 2);
}

void RecordsTest::noHandlerOnlyStores() {
    AudioTracks t;
    t.setPercent(42);
    t.setBytesDownload(QString(""));
    QCOMPARE(t.Percent(), 42.0);
    // Empty stays different from absent.
    QVERIFY(t.BytesDownload().has_value() && t.BytesDownload()->isEmpty());
}

void RecordsTest::sharedRecordShowsChangeEverywhere() {
    auto track = std::make_shared<AudioTracks>();
    // The page and the download list hold the same record, not copies, so progress set through one
    // is read through the other.
    AudioTrackList page{track};
    Data::Lists::ActiveDownloads().append(track);
    QSignalSpy spy(track.get(), &AudioTracks::PercentChanged);
    Data::Lists::ActiveDownloads().at(0)->setPercent(50);
    QCOMPARE(page.first()->Percent(), 50.0);
    QCOMPARE(spy.count(), 1);
    // This list is shared by the whole run, and listsStartEmpty, which runs later, expects it to
    // be empty.
    Data::Lists::ActiveDownloads().clear();
}

void RecordsTest::recordsMadeOnWorkersBelongToUiThread() {
    auto track = QtConcurrent::run([] { return std::make_shared<AudioTracks>(); }).result();
    // A QObject normally belongs to the thread that constructs it, here a pool thread. The record
    // must belong to the application's thread instead, or its queued events would wait on a
    // worker.
    QCOMPARE(track->thread(), QCoreApplication::instance()->thread());
}

void RecordsTest::recordsDroppedOnWorkersDieOnUiThread() {
    // A page's worker parses a reply and drops the list there (the page went away).
    std::mutex mutex;
    QList<QThread*> destroyedOn;
    const QString reply = "<response><audio><aid>1</aid><owner_id>2</owner_id><artist/><title/>"
                          "<duration>1</duration><url/></audio></response>";
    // The parsed list is local to the worker, so the last references to its records go when this
    // function returns, on the wrong thread for deleting them.
    std::thread worker([&] {
        auto tracks = SDK::XmlExtractHelper::AudioExtract(reply);
        // The direct connection runs the handler on whichever thread destroys the record, so the
        // thread it notes is the one that did the deletion.
        for (const auto& track : *tracks)
            QObject::connect(
                track.get(), &QObject::destroyed, track.get(),
                [&] {
                    std::lock_guard lock(mutex);
                    destroyedOn << QThread::currentThread();
                },
                Qt::DirectConnection);
    });
    worker.join();
    {
        // join() blocks without running the event loop, so a deletion handed to this thread is
        // still pending and the list must be empty. The lock guards against a handler writing at
        // the same time.
        std::lock_guard lock(mutex);
        QVERIFY2(destroyedOn.isEmpty(), "deleted on the worker");
    }
    // The waiting compare runs the event loop, which carries out the pending deletion. The reply
    // holds one audio element, hence one record.
    QTRY_COMPARE(destroyedOn.size(), 1);
    QCOMPARE(destroyedOn.at(0), QThread::currentThread());

    // Dropped on its own thread it goes at once.
    QPointer<AudioTracks> record = AudioTracks::create().get();
    // The temporary shared pointer was the sole owner and went at the end of the statement above.
    // No event loop ran in between, so the deletion was immediate.
    QVERIFY(record.isNull());
}

// Qt Test runs the slots in the order they are declared, so this also shows that
// sharedRecordShowsChangeEverywhere left the download list clean.
void RecordsTest::listsStartEmpty() {
    QVERIFY(Data::Lists::MyAudio().isEmpty());
    QVERIFY(Data::Lists::LocalTracks().isEmpty());
    QVERIFY(Data::Lists::PlayList().isEmpty());
    QVERIFY(Data::Lists::ActiveDownloads().isEmpty());
}

void RecordsTest::activeDownloadsEmitsPreciseRowSignals() {
    auto& downloads = Data::Lists::ActiveDownloads();
    // The tester listens to the model's signals and fails the test when they disagree with its
    // rows, so it has to be attached before the first change.
    QAbstractItemModelTester tester(&downloads,
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy inserted(&downloads, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&downloads, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(&downloads, &QAbstractItemModel::modelReset);
    auto a = std::make_shared<AudioTracks>();
    auto b = std::make_shared<AudioTracks>();
    auto c = std::make_shared<AudioTracks>();
    downloads.append(a);
    downloads.append(b);
    downloads.insert(1, c);
    QCOMPARE(inserted.count(), 3);
    // The arguments of rowsInserted are parent, first row and last row, so index 1 is the row
    // where c went. Inserting c at 1 turns a, b into a, c, b.
    QCOMPARE(inserted.at(2).at(1).toInt(), 1);
    QCOMPARE(downloads.items(), (AudioTrackList{a, c, b}));
    QVERIFY(downloads.removeOne(c));
    // The second removal finds nothing, returns false and must emit no signal, so the count of
    // removals stays at 1.
    QVERIFY(!downloads.removeOne(c));
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.at(0).at(1).toInt(), 1);
    QCOMPARE(downloads.get(1), b.get());
    downloads.clear();
    // Emptying the list must not be announced as a model reset, which would make views drop their
    // state.
    QCOMPARE(reset.count(), 0);
    QCOMPARE(downloads.count(), 0);
}

void RecordsTest::recordsReachScriptOwnedByCpp() {
    Data::TrackCollection tracks;
    // The collection lives on the stack. Without this the engine would take ownership of a
    // parentless object and could delete it during garbage collection.
    QJSEngine::setObjectOwnership(&tracks, QJSEngine::CppOwnership);
    auto record = AudioTracks::create();
    record->title = "t";
    tracks.append(record);
    QPointer<AudioTracks> watched = record.get();
    QJSEngine engine;
    engine.globalObject().setProperty("tracks", engine.newQObject(&tracks));
    // The record is held by a variable local to the function, so its script wrapper is free to be
    // collected once the call returns.
    const QJSValue title =
        engine.evaluate("(function() { var r = tracks.get(0); return r.title; })()");
    QCOMPARE(title.toString(), QString("t"));
    engine.collectGarbage();
    // The engine may delete collected objects through deleteLater. Delivering those events now
    // makes a wrongful deletion show in the watched pointer before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY2(!watched.isNull(), "the garbage collector deleted a record the list owns");
    QCOMPARE(QJSEngine::objectOwnership(record.get()), QJSEngine::CppOwnership);
}

void RecordsTest::rowsExposeMembersAsRoles() {
    Data::TrackCollection tracks;
    QAbstractItemModelTester tester(&tracks);
    auto record = AudioTracks::create();
    record->title = "Title";
    record->artist = "Artist";
    tracks.append(record);
    tracks.append(record); // one record in two rows
    const QHash<int, QByteArray> names = tracks.roleNames();
    // roleNames maps numbers to names, so this looks up backwards and gives -1 for an unknown
    // name.
    const auto role = [&](const QByteArray& name) { return names.key(name, -1); };
    const QModelIndex first = tracks.index(0);
    QCOMPARE(tracks.data(first, role("title")).toString(), QString("Title"));
    QCOMPARE(tracks.data(first, role("artist")).toString(), QString("Artist"));
    QVERIFY(tracks.data(first, role("url")).isNull()); // absent stays absent
    QCOMPARE(tracks.data(first, role("Focused")).toBool(), true);

    QSignalSpy changed(&tracks, &QAbstractItemModel::dataChanged);
    record->setPercent(42);
    // One assignment must report both rows that show the record, and each report must name Percent
    // as the only changed role, so that views refresh no more than needed.
    QCOMPARE(changed.count(), 2);
    for (const auto& args : changed)
        QCOMPARE(args.at(2).value<QList<int>>(), QList<int>{role("Percent")});
    QCOMPARE(tracks.data(tracks.index(1), role("Percent")).toDouble(), 42.0);

    // Out of the list, its changes are no longer the list's.
    tracks.clear();
    // Drops the signals counted so far, so the last check sees just what the next assignment
    // causes. The test's own pointer keeps the record alive after the list has let it go.
    changed.clear();
    record->setPercent(1);
    QCOMPARE(changed.count(), 0);
}

void RecordsTest::constants() {
    using namespace Zandole::Strings;
    QCOMPARE(Constants::infoIcon, QString(QChar(0xE783)));
    QCOMPARE(Constants::errorIcon.size(), 1);
    QCOMPARE(PlayerKeys::Length, QString("length"));
    // The number itself is checked, so putting another enumerator in front of this one would fail
    // here.
    QCOMPARE(static_cast<int>(Zandole::audioSource::news), 3);
}

QTEST_GUILESS_MAIN(RecordsTest)
#include "tst_records.moc"
