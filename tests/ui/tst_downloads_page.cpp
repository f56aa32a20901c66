// The downloads page against the sandbox's audio: the count line and the cancel-all
// button follow the running downloads, the rows follow their records' progress, and
// cancelling one row or all of them ends the transfers, removes their partial files and
// marks the records cancelled for every list that shows them. The view is checked in
// the shell window.

#include "Pages/OtherPages/DownloadsPage.h"
#include "Pages/OtherPages/MainPage.h"
#include "SandboxSignIn.h"
#include "TestEnvironment.h"
#include "ViewHarness.h"
#include "app/App.h"
#include "converters/ValueConverters.h"
#include "platform/ApplicationData.h"
#include "platform/BackgroundDownloader.h"
#include "platform/MessageDialog.h"
#include "platform/Window.h"
#include "playback/DownloadTrackHelper.h"
#include "sandbox/Sandbox.h"
#include "service/Lists.h"
#include "service/NotifyChannel.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QtTest>

using namespace Zandole;
using Zandole::Helpers::DownloadTrackHelper;
using platform::BackgroundDownloader;
using platform::BackgroundTransferStatus;
using SDK::Data::AudioTracks;
using SDK::Data::AudioTracksPtr;

namespace {

// The record is shared, so the same object sits in the running list, in the page's row and in the
// test's hands. That is how a test can still read its status and progress after its row has gone.
AudioTracksPtr record(const QString& url, const QString& title, const QString& artist = QStringLiteral("Artist")) {
    auto track = std::make_shared<AudioTracks>();
    track->url = url;
    track->title = title;
    track->artist = artist;
    return track;
}

// Returned by reference on purpose: the page binds to this very object, so what a test appends or
// clears here is what the page sees.
Data::TrackCollection& running() { return Data::Lists::ActiveDownloads(); }

// What a track list row shows for the record's download (its flyout text).
QString rowDownloadText(const AudioTracksPtr& track) {
    // The converter works on the plain number of the status. In the tests below Running gives
    // "Отменить" and Canceled gives "Загрузить", so the text shows which action the row offers
    // next.
    return Converters::DownloadFlyoutTextConverter::Convert(static_cast<int>(track->DownloadStatus())).toString();
}

// Zero has a sentence of its own and not the numbered form with (0).
const QString noDownloads = QStringLiteral("В данный момент нет активных загрузок.");

} // namespace

// The lists, the operation map and the dialog host are shared by the whole process, so each test
// depends on init() and cleanup() to begin with none of the previous test's records, transfers or
// dialogs.
class DownloadsPageTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void headerAndCountLine_data();
    void headerAndCountLine();
    void progressAndCancelOneRow();
    void cancelAll();
    void cancelAllWithNothingRunning();
    void completionWhileShown();
    void view();

private:
    // A download of `bytes` bytes served at `rate` bytes a second.
    AudioTracksPtr startSlowDownload(const QString& title, qint64 bytes, qint64 rate);
    // Gives null when the navigation is refused or another page ends up in the frame, so callers
    // verify the result before using it.
    std::shared_ptr<DownloadsPage> showPage();

    std::unique_ptr<test::TestEnvironment> m_env;
    std::unique_ptr<sandbox::Sandbox> m_sandbox;
    std::unique_ptr<platform::Frame> m_frame;
    // The shell whose title the page sets. It is not put on screen; view() drops it and lets the
    // application launch its own.
    std::shared_ptr<MainPage> m_shell;
};

void DownloadsPageTest::init() {
    // Comes before the new environment and sandbox are built, so that the downloader does not
    // carry earlier transfers into them.
    BackgroundDownloader::Shutdown();
    m_env = std::make_unique<test::TestEnvironment>();
    m_sandbox = std::make_unique<sandbox::Sandbox>();
    // The configuration comes from the sandbox, so the sandbox has to exist first, and the shell
    // is made only after this so that it finds the sandbox's settings.
    platform::Configuration::SetCurrent(m_sandbox->configuration());
    platform::ApplicationData::Current().LocalSettingsContainer().setBool(QStringLiteral("ReloadNotyfi"), true);
    // Number text built with the default locale then has the same decimal separator on every
    // machine.
    QLocale::setDefault(QLocale::c());
    // The page under test is shown in m_frame and not in a frame of this shell, yet it is expected
    // to change this shell's title, so the shell must exist before showPage() is called.
    m_shell = platform::Page::make<MainPage>();
    m_frame = std::make_unique<platform::Frame>();
}

void DownloadsPageTest::cleanup() {
    // Stopped first, so that no transfer is still reporting while the lists and the operation map
    // are emptied.
    BackgroundDownloader::Shutdown();
    running().clear();
    Data::Lists::LocalTracks().clear();
    DownloadTrackHelper::requestOperations.clear();
    platform::DialogHost::instance().dismissAll();
    m_frame.reset();
    m_shell.reset();
    // Lets events still queued by the page and the shell run while the sandbox and the environment
    // exist; resetting those two earlier would leave such events without them.
    QTest::qWait(0);
    m_sandbox.reset();
    m_env.reset();
}

AudioTracksPtr DownloadsPageTest::startSlowDownload(const QString& title, qint64 bytes, qint64 rate) {
    // The size is all that is passed to get the address, so two downloads that must not share one
    // need different sizes. That is why the tests pair 3'000'000 with 3'000'001.
    const QString url = m_sandbox->largeAudioUrl(bytes);
    sandbox::AudioFaults slow;
    slow.bytesPerSecond = rate;
    // The rate has to be set before the transfer starts, or the request could be served at full
    // speed and finish before the test gets to cancel it.
    m_sandbox->setAudioFaults(url, slow);
    const AudioTracksPtr track = record(url, title);
    if (!DownloadTrackHelper::StartTrackDownload(track))
        return {};
    return track;
}

std::shared_ptr<DownloadsPage> DownloadsPageTest::showPage() {
    if (!m_frame->Navigate<DownloadsPage>())
        return {};
    // The caller shares ownership of the page, so it stays alive for the rest of the test whatever
    // the frame does.
    return std::dynamic_pointer_cast<DownloadsPage>(m_frame->ContentPtr());
}

void DownloadsPageTest::headerAndCountLine_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("cancelAllShown");
    // Appends nothing, so it checks the text the page sets up on opening, before the list has sent
    // any change.
    QTest::newRow("none") << 0 << noDownloads << false;
    QTest::newRow("one") << 1 << QStringLiteral("Всего активных загрузок (1)") << true;
    QTest::newRow("three") << 3 << QStringLiteral("Всего активных загрузок (3)") << true;
}

// The count line and the cancel-all button follow every addition and removal.
void DownloadsPageTest::headerAndCountLine() {
    QFETCH(int, count);
    QFETCH(QString, title);
    QFETCH(bool, cancelAllShown);
    // Puts the shell on another section first, so that the title checked below has to come from
    // opening the page.
    m_shell->ViewModel.GetSelected(3, QStringLiteral("ПОПУЛЯРНЫЕ"));
    const auto page = showPage();
    QVERIFY(page);
    QCOMPARE(m_shell->TitlePage.Text(), QStringLiteral("ЗАГРУЗКИ"));
    QCOMPARE(m_shell->SplitViewTopList.SelectedIndex(), -1);
    // Compared by address: the page must hold the shared list itself, since a copy would miss the
    // additions and removals that follow.
    QCOMPARE(page->DataContext(), &running());
    QCOMPARE(page->DownloadsList.ItemsSource().value<QObject*>(), static_cast<QObject*>(&running()));

    // These records only fill the list. No transfer is started for them, so their addresses are
    // not requested.
    for (int i = 0; i < count; ++i)
        running().append(record(QStringLiteral("http://127.0.0.1:1/%1").arg(i), QStringLiteral("T%1").arg(i)));
    // Checked without waiting, so the page has to update its text within the append itself and not
    // on a later event.
    QCOMPARE(page->TitleDownloadCount.Text(), title);
    QCOMPARE(page->CancleDownloadsButton.isVisible(), cancelAllShown);

    running().clear();
    QCOMPARE(page->TitleDownloadCount.Text(), noDownloads);
    QVERIFY(!page->CancleDownloadsButton.isVisible());
}

// Progress reaches the rows through the shared records; cancelling one row ends only
// that transfer, deletes its partial file and marks it cancelled, while the other row
// goes on receiving progress.
void DownloadsPageTest::progressAndCancelOneRow() {
    // At 150'000 bytes a second, 3'000'000 bytes take about 20 seconds. That outlasts the 5
    // seconds a QTRY check waits by default, so neither transfer completes during the first waits.
    const AudioTracksPtr first = startSlowDownload(QStringLiteral("First"), 3'000'000, 150'000);
    const AudioTracksPtr second = startSlowDownload(QStringLiteral("Second"), 3'000'001, 150'000);
    QVERIFY(first && second);
    const auto page = showPage();
    QVERIFY(page);
    QCOMPARE(page->TitleDownloadCount.Text(), QStringLiteral("Всего активных загрузок (2)"));

    // Waiting for progress on both makes sure each transfer has really begun before its result
    // file is looked at or it is cancelled.
    QTRY_VERIFY(first->Percent() > 0 && second->Percent() > 0);
    QCOMPARE(first->DownloadStatus(), BackgroundTransferStatus::Running);
    QCOMPARE(rowDownloadText(first), QStringLiteral("Отменить"));
    const QString firstFile = first->download->ResultFile()->Path();
    QVERIFY(QFileInfo::exists(firstFile));

    // Calls the row's handler directly. The list, the count line and the status must be right when
    // it returns, while the file may disappear a little later, hence the waiting check for it.
    page->DownloadCancle_Click(first.get());
    QCOMPARE(running().items(), QList{second});
    QVERIFY(!DownloadTrackHelper::requestOperations.contains(first->download));
    QCOMPARE(page->TitleDownloadCount.Text(), QStringLiteral("Всего активных загрузок (1)"));
    QCOMPARE(first->DownloadStatus(), BackgroundTransferStatus::Canceled);
    QCOMPARE(rowDownloadText(first), QStringLiteral("Загрузить"));
    QTRY_VERIFY(!QFileInfo::exists(firstFile));

    // The text is empty if nothing has been reported yet. Any change from this value proves that a
    // report for the second transfer arrived after the first one was cancelled.
    const QString before = second->BytesDownload().value_or(QString());
    QTRY_VERIFY(second->BytesDownload().value_or(QString()) != before);
    QCOMPARE(second->DownloadStatus(), BackgroundTransferStatus::Running);
    // No late report of the cancelled transfer sets it back to running.
    QCOMPARE(first->DownloadStatus(), BackgroundTransferStatus::Canceled);
    QVERIFY(QFileInfo::exists(second->download->ResultFile()->Path()));
}

void DownloadsPageTest::cancelAll() {
    const AudioTracksPtr first = startSlowDownload(QStringLiteral("One"), 3'000'000, 150'000);
    const AudioTracksPtr second = startSlowDownload(QStringLiteral("Two"), 3'000'001, 150'000);
    QVERIFY(first && second);
    const auto page = showPage();
    QVERIFY(page);
    QTRY_VERIFY(first->Percent() > 0 && second->Percent() > 0);
    // The paths are noted while the transfers run, so that the deletion can be checked without
    // asking the cancelled records for them.
    const QStringList files{first->download->ResultFile()->Path(), second->download->ResultFile()->Path()};

    QSignalSpy notices(&NotifyChannel::NotifyContext(), &NotifyElement::NotifyTextChanged);
    page->CancleDownloadsButton_Click();
    // Unlike the single row, this is waited for: the list may empty only after the handler has
    // returned.
    QTRY_VERIFY(running().isEmpty());
    QVERIFY(DownloadTrackHelper::requestOperations.isEmpty());
    // The downloader is asked afresh on each try, because its own list of transfers may empty
    // later than the page's.
    QTRY_VERIFY(BackgroundDownloader::GetCurrentDownloadsAsync().result().isEmpty());
    QCOMPARE(page->TitleDownloadCount.Text(), noDownloads);
    QVERIFY(!page->CancleDownloadsButton.isVisible());
    for (const AudioTracksPtr& track : {first, second}) {
        QCOMPARE(track->DownloadStatus(), BackgroundTransferStatus::Canceled);
        QCOMPARE(rowDownloadText(track), QStringLiteral("Загрузить"));
    }
    for (const QString& file : files)
        QTRY_VERIFY2(!QFileInfo::exists(file), qPrintable(file));
    // That something does not happen cannot be polled for, so late progress reports and notices
    // get a fixed half second to turn up before the two checks below.
    QTest::qWait(500);
    QCOMPARE(first->DownloadStatus(), BackgroundTransferStatus::Canceled);
    QCOMPARE(notices.count(), 0);
}

void DownloadsPageTest::cancelAllWithNothingRunning() {
    const auto page = showPage();
    QVERIFY(page);
    // Both spies are attached after the page has opened, so they count only what the click causes.
    QSignalSpy removals(&running(), &Data::TrackCollection::rowsRemoved);
    QSignalSpy notices(&NotifyChannel::NotifyContext(), &NotifyElement::NotifyTextChanged);
    page->CancleDownloadsButton_Click();
    QTest::qWait(100);
    QCOMPARE(removals.count(), 0);
    QCOMPARE(notices.count(), 0);
    QCOMPARE(page->TitleDownloadCount.Text(), noDownloads);

    // A record that completes later is not taken for a cancelled one.
    const sandbox::Track song = m_sandbox->catalogue().first();
    const AudioTracksPtr track = record(song.url, song.title);
    QVERIFY(DownloadTrackHelper::StartTrackDownload(track));
    QTRY_VERIFY(running().isEmpty());
    // The list empties after a cancellation as well as after a completion, so only the status
    // tells the two apart.
    QCOMPARE(track->DownloadStatus(), BackgroundTransferStatus::Completed);
}

// A download that completes while the page is shown leaves its row at the completion
// report and becomes a saved track.
void DownloadsPageTest::completionWhileShown() {
    const auto page = showPage();
    QVERIFY(page);
    const sandbox::Track song = m_sandbox->catalogue().first();
    const AudioTracksPtr track = record(song.url, song.title);
    QVERIFY(DownloadTrackHelper::StartTrackDownload(track));
    // Read straight after the start, so the record must join the running list before
    // StartTrackDownload returns.
    QCOMPARE(page->TitleDownloadCount.Text(), QStringLiteral("Всего активных загрузок (1)"));

    QTRY_VERIFY(running().isEmpty());
    // Shared pointers compare by address, so this requires the same record to move to the saved
    // tracks, not a copy of it.
    QVERIFY(Data::Lists::LocalTracks().snapshot().contains(track));
    QCOMPARE(track->DownloadStatus(), BackgroundTransferStatus::Completed);
    QCOMPARE(track->Percent(), 100.0);
    QCOMPARE(page->TitleDownloadCount.Text(), noDownloads);
}

// The page in the shell window: the count line, one row per running download with its
// progress, and no QML warning.
void DownloadsPageTest::view() {
    m_shell.reset();
    // Stored before the launch, so that the shell comes up signed in and has a user name to show.
    test::storeAccountOf(*m_sandbox);

    App app;
    test::ViewHarness views;
    MainPage* shell = test::launchShell(app, views);
    QVERIFY(shell);
    QTRY_COMPARE(views.textOf("UserName").isEmpty(), false);
    // The pane's downloads entry is there only while a download runs.
    QVERIFY(!views.find("DownloadsListView")->isVisible());

    // The rows are made up but consistent: 3.30 of 7.00 is about 47% and 0.60 of 5.00 is 12%. The
    // third has not received anything and shows a waiting text in place of sizes.
    const struct {
        const char* title;
        const char* artist;
        double percent;
        const char* bytes;
    } rows[] = {{"Северное сияние", "Ночные Снайперы", 47, "3.30/7.00 МБ"},
                {"Long Road Home", "The Waves", 12, "0.60/5.00 МБ"},
                {"Интро", "Кино", 0, "Ожидание"}};
    for (const auto& row : rows) {
        const AudioTracksPtr track = record(QStringLiteral("http://127.0.0.1:1/x"), QString::fromUtf8(row.title),
                                            QString::fromUtf8(row.artist));
        // The values are set before the append, so the row is created with them.
        track->setDownloadStatus(BackgroundTransferStatus::Running);
        track->setPercent(row.percent);
        track->setBytesDownload(QString::fromUtf8(row.bytes));
        // All three records have the same address and still count as three rows, so the list must
        // not merge records by address.
        running().append(track);
    }
    QTRY_VERIFY(views.find("DownloadsListView")->isVisible());
    QCOMPARE(views.textOf("ActiveDownloadIterator"), QStringLiteral("3"));
    QVERIFY(views.click("DownloadsListView"));
    QTRY_VERIFY(qobject_cast<DownloadsPage*>(shell->ContentFrame.Content()));
    views.settle(300);

    QCOMPARE(views.textOf("TitlePage"), QStringLiteral("ЗАГРУЗКИ"));
    QCOMPARE(views.textOf("TitleDownloadCount"), QStringLiteral("Всего активных загрузок (3)"));
    QVERIFY(views.find("CancleDownloadsButton")->isVisible());
    // The row names end in an index from zero, so 2 is the third and last row.
    QVERIFY(views.find("DownloadsItemTemplate2"));
    // Each row repeats this name, and the text found is the first row's: title and artist joined
    // by a dot.
    QCOMPARE(views.textOf("DownloadTitle"), QString::fromUtf8("Северное сияние • Ночные Снайперы"));
    QCOMPARE(views.textOf("DownloadPercent"), QStringLiteral("ЗАГРУЗКА... 47%"));
    QCOMPARE(views.find("DownloadProgress")->property("value").toDouble(), 47.0);
    views.screenshot(QStringLiteral("downloads_page"));

    // Only the record changes here, not the list, so the row has to follow the record's own change
    // signal.
    running().at(0)->setPercent(80);
    views.settle();
    QCOMPARE(views.textOf("DownloadPercent"), QStringLiteral("ЗАГРУЗКА... 80%"));

    // The first row's cancel button cancels that record.
    const AudioTracksPtr first = running().at(0);
    QQuickItem* cancel = views.find("DownloadCancle");
    // A real click at the button's centre, in scene coordinates, so it also proves that nothing
    // covers the button. No transfer stands behind this record, and cancelling must still remove
    // it.
    QTest::mouseClick(views.window(), Qt::LeftButton, {},
                      cancel->mapToScene(QPointF(cancel->width() / 2, cancel->height() / 2)).toPoint());
    QTRY_COMPARE(running().count(), 2);
    QVERIFY(!running().contains(first));
    QCOMPARE(first->DownloadStatus(), BackgroundTransferStatus::Canceled);
    QCOMPARE(views.textOf("TitleDownloadCount"), QStringLiteral("Всего активных загрузок (2)"));
    running().clear();
    views.settle();
    QCOMPARE(views.textOf("TitleDownloadCount"), noDownloads);
    QVERIFY(!views.find("CancleDownloadsButton")->isVisible());
    QVERIFY(!views.find("DownloadsItemTemplate0"));
    QVERIFY(!views.find("DownloadsListView")->isVisible());
    // Comes last so that it covers the QML warnings from every step above.
    VIEW_VERIFY_NO_WARNINGS();
}

QTEST_MAIN(DownloadsPageTest)
#include "tst_downloads_page.moc"
