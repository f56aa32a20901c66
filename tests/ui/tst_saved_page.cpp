// The saved tracks page against the sandbox and the real player (null output), without
// a window: the stored tracks newest first, playing from the stored files, deleting
// records, the selection mode, the walk of a saved list that changes meanwhile; and its
// view.

#include "../player/PlayerFixture.h"
#include "Controls/MediaPlayerControl.h"
#include "Pages/AudioPages/SavedPage.h"
#include "TrackPagesFixture.h"
#include "ViewHarness.h"
#include "platform/ApplicationLifetime.h"
#include "service/Constants.h"
#include "service/XmlSerializeHelper.h"

#include <QtTest>

using namespace Zandole;
using Helpers::MediaPlayerHelper;
using SDK::Data::AudioTrackList;
using SDK::Data::AudioTracksPtr;
using test::aidsOf;

namespace {

int currentIndex() {
    const auto list = MediaPlayerHelper::playbackList();
    const auto current = list->CurrentItem();
    return current ? int(list->Items().indexOf(current)) : -1;
}

} // namespace

class SavedPageTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void storedTracksNewestFirst();
    void nothingStored();
    void playsFromStoredFile();
    void playWindow_data();
    void playWindow();
    void deleteKeepsFileAndRewritesListAtSuspension();
    void deleteLastRecord();
    void selectionMode();
    void playSelected_data();
    void playSelected();
    void walkSeesConsistentList();
    void view_data();
    void view();

private:
    // A saved record; with `stored`, its file exists in the music library.
    AudioTracksPtr saved(const QString& aid, bool localStatus = true, bool stored = false);
    SavedPage* openSaved() { return m_shell->open<SavedPage>(); }

    std::unique_ptr<sandbox::Sandbox> m_service;
    std::unique_ptr<test::TrackPagesFixture> m_shell;
};

void SavedPageTest::initTestCase() {
    m_service = std::make_unique<sandbox::Sandbox>();
    m_shell = std::make_unique<test::TrackPagesFixture>(*m_service);
}

void SavedPageTest::init() {
    QVERIFY(m_shell->start());
    Data::Lists::LocalTracks().clear();
}

void SavedPageTest::cleanup() {
    m_shell->stop();
    SavedPage::SourceNum = 0;
    MediaPlayerHelper::track().setShuffle(false);
}

void SavedPageTest::cleanupTestCase() {
    m_shell.reset();
    m_service.reset();
}

AudioTracksPtr SavedPageTest::saved(const QString& aid, bool localStatus, bool stored) {
    auto record = test::makeTrack(aid, m_service->catalogue().first().url);
    if (stored) {
        const QString folder = m_shell->environment().musicFolder() + QStringLiteral("/Zandole Cache");
        QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/") + aid + QStringLiteral(".mp3");
        if (!test::writeFile(path, test::toneWav(2)))
            return nullptr;
        record->localUri = path;
        record->file = std::make_shared<platform::StorageFile>(path);
    }
    record->setLocalStatus(localStatus);
    Data::Lists::LocalTracks().append(record);
    return record;
}

// --- Loading ---

void SavedPageTest::storedTracksNewestFirst() {
    const AudioTracksPtr first = saved("1");
    const AudioTracksPtr missing = saved("2", false); // its stored file was not found
    const AudioTracksPtr third = saved("3");
    const AudioTracksPtr noAddress = saved("4");
    noAddress->url = QString();
    const AudioTracksPtr last = saved("5");

    SavedPage* page = openSaved();
    QVERIFY(page);
    QCOMPARE(page->AudioList().Items(), (AudioTrackList{last, third, first}));
    QCOMPARE(page->ShuffleText.Text(), QStringLiteral("В случайном порядке (3)"));
    QCOMPARE(m_shell->shell->TitlePage.Text(), QStringLiteral("СОХРАНЕННЫЕ"));
    QCOMPARE(m_shell->shell->SplitViewTopList.SelectedIndex(), 1);
    QVERIFY(m_service->requests().empty());
    QVERIFY(!page->progressRing.IsActive());
    QVERIFY(!page->ProbablyViewInform.isVisible());
    QCOMPARE(page->AudioList().itemsTopMargin(), 70.0);
    // What is not shown stays saved.
    QCOMPARE(Data::Lists::LocalTracks().size(), 5);
}

void SavedPageTest::nothingStored() {
    saved("1", false);
    SavedPage* page = openSaved();
    QVERIFY(page);
    QCOMPARE(page->AudioList().count(), 0);
    QCOMPARE(page->ProbablyText.Text(), QStringLiteral("Нет аудизаписей для отображения."));
    QVERIFY(page->ProbablyViewInform.isVisible());
    QVERIFY(!page->progressRing.IsActive());
    QCOMPARE(page->ShuffleText.Text(), QStringLiteral("В случайном порядке (0)"));
}

// --- Playing ---

void SavedPageTest::playsFromStoredFile() {
    const AudioTracksPtr older = saved("1", true, true);
    const AudioTracksPtr newer = saved("2", true, true);
    newer->url.reset(); // a stored track plays whatever its address
    SavedPage* page = openSaved();
    QVERIFY(page);
    page->AudioList_ItemClick(0);
    QCOMPARE(Data::Lists::PlayList().snapshot(), (AudioTrackList{newer, older}));
    const auto current = MediaPlayerHelper::playbackList()->CurrentItem();
    QVERIFY(current);
    QVERIFY(current->Source()->IsFile());
    QCOMPARE(current->Source()->Location(), *newer->localUri);
    QTRY_COMPARE(MediaPlayerHelper::player().CurrentState(), platform::MediaPlayerState::Playing);
}

void SavedPageTest::playWindow_data() {
    QTest::addColumn<QStringList>("artists");
    QTest::addColumn<int>("grouping");
    QTest::addColumn<int>("tapped");    // view row
    QTest::addColumn<QString>("first"); // aid of the first record played
    QTest::addColumn<int>("played");
    QTest::addColumn<int>("current");

    // Saved in order 0..300, shown newest first: view row 300 is record "0". From
    // position 300 on, the list is cut at its head, so that the tapped track is the last
    // of the 300 played; below it the list stays whole (the player takes 300).
    QTest::newRow("301 plain, tap 300") << QStringList(301, QStringLiteral("A")) << 0 << 300 << "299" << 300 << 299;
    QTest::newRow("301 plain, tap 299") << QStringList(301, QStringLiteral("A")) << 0 << 299 << "300" << 301 << 299;
    // Grouped by artist, the grouped order plays: A (3, 1), B (2, 0).
    QTest::newRow("by artist") << QStringList{"B", "A", "B", "A"} << 2 << 2 << "3" << 4 << 2;
}

void SavedPageTest::playWindow() {
    QFETCH(QStringList, artists);
    QFETCH(int, grouping);
    QFETCH(int, tapped);
    QFETCH(QString, first);
    QFETCH(int, played);
    QFETCH(int, current);

    for (int i = 0; i < artists.size(); ++i)
        saved(QString::number(i))->artist = artists.at(i);
    SavedPage::SourceNum = grouping;
    SavedPage* page = openSaved();
    QVERIFY(page);
    const AudioTracksPtr track = page->AudioList().itemAt(tapped);
    page->AudioList_ItemClick(tapped);
    const AudioTrackList playList = Data::Lists::PlayList().snapshot();
    QCOMPARE(playList.size(), played);
    QCOMPARE(playList.first()->aid, first);
    QCOMPARE(currentIndex(), current);
    QCOMPARE(playList.at(current), track);
    QCOMPARE(page->AudioList().itemsTopMargin(), 70.0);
}

// --- Deleting ---

void SavedPageTest::deleteKeepsFileAndRewritesListAtSuspension() {
    const AudioTracksPtr kept = saved("1", true, true);
    const AudioTracksPtr notFound = saved("2", false);
    const AudioTracksPtr deleted = saved("3", true, true);
    SavedPage* page = openSaved();
    QVERIFY(page);
    QCOMPARE(page->AudioList().itemAt(0), deleted);
    const QString notice = test::TrackPagesFixture::lastNotice();

    page->AudioDataGrid_RightTapped(0, 10, 10);
    QVERIFY(page->AudioFlyout.isOpen());
    page->DeleteButton_Click();
    QCOMPARE(page->AudioList().Items(), AudioTrackList{kept});
    QCOMPARE(Data::Lists::LocalTracks().snapshot(), (AudioTrackList{kept, notFound}));
    QCOMPARE(page->ShuffleText.Text(), QStringLiteral("В случайном порядке (1)"));
    QCOMPARE(test::TrackPagesFixture::lastNotice(), notice);
    QVERIFY(QFile::exists(*deleted->localUri));

    // The saved-tracks file is written without the record at the next suspension.
    QFuture<void> suspended = platform::ApplicationLifetime::instance().Suspend();
    QTRY_VERIFY(suspended.isFinished());
    QCOMPARE(aidsOf(SDK::XmlSerializeHelper::XmlDeserialize()), (QStringList{"1", "2"}));
    QVERIFY(QFile::exists(*deleted->localUri));
}

void SavedPageTest::deleteLastRecord() {
    saved("1");
    SavedPage::SourceNum = 1;
    SavedPage* page = openSaved();
    QVERIFY(page);
    QVERIFY(page->AudioList().isGrouped());
    page->AudioDataGrid_RightTapped(0, 0, 0);
    page->DeleteButton_Click();
    // The grouped view drops the row at once; the panel stays hidden until a new load.
    QCOMPARE(page->AudioList().count(), 0);
    QCOMPARE(page->ShuffleText.Text(), QStringLiteral("В случайном порядке (0)"));
    QVERIFY(!page->ProbablyViewInform.isVisible());
    QVERIFY(Data::Lists::LocalTracks().isEmpty());
}

// --- Selection mode ---

void SavedPageTest::selectionMode() {
    for (const char* aid : {"1", "2", "3", "4"})
        saved(aid);
    SavedPage* page = openSaved();
    QVERIFY(page);
    const AudioTrackList shown = page->AudioList().Items(); // 4, 3, 2, 1
    MediaPlayerControl& miniPlayer = m_shell->shell->Player();
    miniPlayer.setVisibility(platform::Visibility::Visible);

    page->AudioDataGrid_RightTapped(1, 0, 0);
    page->SelectButton_Click();
    QVERIFY(page->AudioCommandBar.isVisible());
    QVERIFY(page->AudioList().isMultipleSelection());
    QCOMPARE(miniPlayer.Visibility(), platform::Visibility::Collapsed);
    QCOMPARE(page->AudioList().SelectedItems(), AudioTrackList{shown.at(1)});

    // Taps select and deselect and play nothing; a right tap leaves the selection.
    page->AudioList_ItemClick(3);
    page->AudioList_ItemClick(2);
    page->AudioList_ItemClick(2);
    page->AudioDataGrid_RightTapped(0, 0, 0);
    QCOMPARE(page->AudioList().SelectedItems(), (AudioTrackList{shown.at(1), shown.at(3)}));
    QVERIFY(Data::Lists::PlayList().isEmpty());

    page->DeleteTracks_Click();
    QCOMPARE(page->AudioList().Items(), (AudioTrackList{shown.at(0), shown.at(2)}));
    QCOMPARE(Data::Lists::LocalTracks().snapshot(), (AudioTrackList{shown.at(2), shown.at(0)}));
    QCOMPARE(page->ShuffleText.Text(), QStringLiteral("В случайном порядке (2)"));
    QVERIFY(!page->AudioCommandBar.isVisible());
    QVERIFY(!page->AudioList().isMultipleSelection());
    QVERIFY(page->AudioList().SelectedItems().isEmpty());
    // The mini player comes back unless the player is closed.
    QCOMPARE(miniPlayer.isVisible(), MediaPlayerHelper::player().CurrentState() != platform::MediaPlayerState::Closed);

    // Select all, then cancel.
    page->AudioDataGrid_RightTapped(0, 0, 0);
    page->SelectButton_Click();
    page->SelectAllButton_Click();
    QCOMPARE(page->AudioList().selectedCount(), 2);
    page->CancleSelectMode_Click();
    QVERIFY(!page->AudioCommandBar.isVisible());
    QVERIFY(page->AudioList().SelectedItems().isEmpty());
    QCOMPARE(page->AudioList().count(), 2);
}

void SavedPageTest::playSelected_data() {
    QTest::addColumn<QList<int>>("selected"); // view rows in the order of selection
    QTest::newRow("two, in selection order") << QList<int>{2, 0};
    QTest::newRow("nothing selected") << QList<int>{};
}

void SavedPageTest::playSelected() {
    QFETCH(QList<int>, selected);
    for (const char* aid : {"1", "2", "3"})
        saved(aid);
    SavedPage* page = openSaved();
    QVERIFY(page);
    page->AudioDataGrid_RightTapped(1, 0, 0);
    page->SelectButton_Click();
    page->AudioList_ItemClick(1); // deselects the row the mode began with
    AudioTrackList expected;
    for (int row : selected) {
        page->AudioList_ItemClick(row);
        expected.append(page->AudioList().itemAt(row));
    }
    page->Play_Click();
    QCOMPARE(Data::Lists::PlayList().snapshot(), expected);
    if (!expected.isEmpty())
        QCOMPARE(currentIndex(), 0);
    QVERIFY(!page->AudioList().isMultipleSelection());
    QVERIFY(!page->AudioCommandBar.isVisible());
    if (!expected.isEmpty())
        QCOMPARE(m_shell->shell->Player().Visibility(), platform::Visibility::Visible);
}

// --- The walk of a changing saved list ---

void SavedPageTest::walkSeesConsistentList() {
    // A long saved list from which this (the UI) thread keeps taking the oldest record
    // and to which it keeps appending a newer one while the page's worker walks it.
    // Every state of the list is a run of consecutive numbers; the page shows one of
    // them, newest first.
    constexpr int length = 20000;
    int next = 0;
    auto record = [&next] {
        auto t = std::make_shared<SDK::Data::AudioTracks>();
        t->aid = QString::number(next++);
        t->url = QStringLiteral("x");
        t->setLocalStatus(true);
        return t;
    };
    AudioTrackList records;
    while (next < length)
        records.append(record());
    Data::Lists::LocalTracks().assign(records);

    for (int round = 0; round < 3; ++round) {
        test::NextLoadSpy load(m_shell->shell->ContentFrame);
        m_shell->shell->ContentFrame.Navigate<SavedPage>();
        SavedPage* page = m_shell->shown<SavedPage>();
        QVERIFY(page);
        while (!load.finishedAlready()) {
            Data::Lists::LocalTracks().append(record());
            Data::Lists::LocalTracks().removeOne(Data::Lists::LocalTracks().snapshot().first());
            QCoreApplication::processEvents();
        }
        const AudioTrackList shown = page->AudioList().Items();
        // Between an append and a removal the list is one longer.
        QVERIFY2(shown.size() == length || shown.size() == length + 1, qPrintable(QString::number(shown.size())));
        const int newest = shown.first()->aid->toInt();
        for (int i = 0; i < shown.size(); ++i)
            QCOMPARE(shown.at(i)->aid->toInt(), newest - i);
    }
}

// --- View ---

void SavedPageTest::view_data() {
    QTest::addColumn<int>("grouping");
    QTest::newRow("plain") << 0;
    QTest::newRow("by artist") << 2;
}

void SavedPageTest::view() {
    QFETCH(int, grouping);
    const QStringList artists{"Сухие листья", "Neon Harbor", "Low Tide", "Neon Harbor"};
    const QStringList titles{"Осень & зима", "Coastline", "Focus #1", "Midnight Drive"};
    for (int i = 0; i < artists.size(); ++i) {
        const AudioTracksPtr record = saved(QString::number(i), true, true);
        record->artist = artists.at(i);
        record->title = titles.at(i);
    }
    SavedPage::SourceNum = grouping;
    m_shell->darkTheme();
    test::ViewHarness views;
    SavedPage* page = m_shell->openInView<SavedPage>(views);
    QVERIFY(page);
    QCOMPARE(views.textOf("ShuffleText"), QStringLiteral("В случайном порядке (4)"));
    QCOMPARE(views.find("SourceComboBox")->property("currentIndex").toInt(), grouping);
    QVERIFY(views.find("SavedRow3"));
    // In selection mode with one row selected.
    page->AudioDataGrid_RightTapped(1, 0, 0);
    page->SelectButton_Click();
    views.settle(300);
    QVERIFY(views.find("AudioCommandBar")->isVisible());
    views.screenshot(grouping ? QStringLiteral("saved_page") : QStringLiteral("saved_page_plain"));

    // Deleting rows whose delegates are drawn: two selected ones, then one from the menu.
    page->AudioList_ItemClick(2);
    QCOMPARE(page->AudioList().SelectedItems().size(), qsizetype(2));
    page->DeleteTracks_Click();
    views.settle(100);
    QCOMPARE(page->AudioList().Items().size(), qsizetype(2));
    QVERIFY(!views.find("SavedRow2"));
    page->AudioDataGrid_RightTapped(0, 0, 0);
    page->DeleteButton_Click();
    views.settle(100);
    QCOMPARE(page->AudioList().Items().size(), qsizetype(1));
    QVERIFY(views.find("SavedRow0"));
    QVERIFY(!views.find("SavedRow1"));
    QCOMPARE(views.textOf("ShuffleText"), QStringLiteral("В случайном порядке (1)"));

    // "Удалить" in the last row's menu, with the pointer, removes that row's record.
    page->CancleSelectMode_Click();
    QVERIFY(views.click("SavedRow0", Qt::RightButton));
    QTRY_VERIFY(views.find("DeleteButton") && views.find("DeleteButton")->isVisible());
    const AudioTracksPtr removed = page->AudioFlyout.DataContext();
    QVERIFY(removed);
    QCOMPARE(views.textOf("DeleteButton"), QStringLiteral("Удалить"));
    QVERIFY(views.click("DeleteButton"));
    QTRY_COMPARE(views.textOf("ShuffleText"), QStringLiteral("В случайном порядке (0)"));
    QVERIFY(!page->audioList->AudioTracks().contains(removed));
    QVERIFY(!Data::Lists::LocalTracks().snapshot().contains(removed));
    QVERIFY(!views.find("AudioCommandBar")->isVisible());
    QTRY_VERIFY(!views.find("SavedRow0"));
    VIEW_VERIFY_NO_WARNINGS();
}

QTEST_MAIN(SavedPageTest)
#include "tst_saved_page.moc"
