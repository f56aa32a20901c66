// The search page against the sandbox, without a window: the matching in the own list,
// the catalogue's failed, empty and found results with the own-list results, the count
// texts, the query in the header, the page cache, a running download among the results;
// and its view.

#include "../player/PlayerFixture.h"
#include "Pages/AudioPages/PopularPage.h"
#include "Pages/AudioPages/SearchAudio.h"
#include "TrackPagesFixture.h"
#include "ViewHarness.h"
#include "platform/BackgroundTransferStatus.h"
#include "service/Constants.h"

#include <QtTest>

using namespace Zandole;
using Helpers::AudioListHelper;
using SDK::Data::AudioTrackList;
using SDK::Data::AudioTracksPtr;
using test::aidsOf;

namespace {

const QString neonHarbor = QStringLiteral("Neon Harbor");

} // namespace

// Each test function gets the shell page opened through TrackPagesFixture, while one Sandbox
// serves the whole class. Expected lists are computed from the sandbox's own tracks rather than
// written out, so most checks compare aids in order, duplicates included.
class SearchPageTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void searchInMyAudio_data();
    void searchInMyAudio();
    void catalogueAndOwnResults();
    void catalogueFailedOrEmpty_data();
    void catalogueFailedOrEmpty();
    void countAsFetchedThenAsShown();
    void queryShownAsTyped_data();
    void queryShownAsTyped();
    void backRestoresWithoutRequest();
    void secondSearchThenBackSearchesAgain();
    void runningDownloadShowsItsProgress();
    void view();

private:
    // The catalogue's tracks whose artist is `artist`, in catalogue order.
    QStringList catalogueOf(const QString& artist) const;

    // The fixture is built on a reference to this service, so the service must be created first
    // and outlive it. Declaring it before m_shell gives the same order when the members are
    // destroyed.
    std::unique_ptr<sandbox::Sandbox> m_service;
    std::unique_ptr<test::TrackPagesFixture> m_shell;
};

void SearchPageTest::initTestCase() {
    m_service = std::make_unique<sandbox::Sandbox>();
    m_shell = std::make_unique<test::TrackPagesFixture>(*m_service);
}

// A failing check here makes Qt Test skip the test function, so no test runs against a shell that
// did not start.
void SearchPageTest::init() { QVERIFY(m_shell->start()); }

void SearchPageTest::cleanup() { m_shell->stop(); }

void SearchPageTest::cleanupTestCase() {
    // The shell goes before the service it refers to.
    m_shell.reset();
    m_service.reset();
}

// Compares the whole artist text exactly, so the results it is checked against must hold the
// tracks by that artist and no others.
QStringList SearchPageTest::catalogueOf(const QString& artist) const {
    QStringList aids;
    for (const sandbox::Track& t : m_service->catalogue())
        if (t.artist == artist)
            aids.append(t.aid);
    return aids;
}

// --- Matching in the own list ---

void SearchPageTest::searchInMyAudio_data() {
    // The aid of a row's track is its index, so "found" lists indexes into artists and titles. A
    // track enters the result once for an artist match and once more for a title match, which is
    // why an index can appear twice.
    QTest::addColumn<QStringList>("artists"); // "-" stands for an absent artist
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("found");

    // Words of the query may match in different fields: "Me" is the artist and "Love" is in the
    // title, so track 0 is found twice.
    QTest::newRow("artist, then title again") << QStringList{"Me"} << QStringList{"Love Song"} << "Love Me"
                                              << QStringList{"0", "0"};
    QTest::newRow("case counts") << QStringList{"X"} << QStringList{"Love"} << "love" << QStringList{};
    QTest::newRow("whole words only") << QStringList{"X"} << QStringList{"Love"} << "Lov" << QStringList{};
    // Splitting "a  b" gives "a", "" and "b", and splitting "x  y" gives "x", "" and "y", so the
    // empty words meet and track 0 matches. "Solo" has no empty word, and the artists differ from
    // the query in case.
    QTest::newRow("two spaces give an empty word") << QStringList{"A", "B"} << QStringList{"x  y", "Solo"} << "a  b"
                                                   << QStringList{"0"};
    // " Love" splits into "" and "Love". The empty word finds " Intro", and "Love" finds the
    // second title.
    QTest::newRow("a leading space too") << QStringList{"Z", "Y"} << QStringList{" Intro", "Love"} << " Love"
                                         << QStringList{"0", "1"};
    // A hyphen or comma stays inside its word, so "Rock-n-Roll" and "Jazz,Funk" are one word each
    // and neither equals "Rock" or "Funk".
    QTest::newRow("only spaces split") << QStringList{"Rock-n-Roll"} << QStringList{"Jazz,Funk"} << "Rock Funk"
                                       << QStringList{};
    QTest::newRow("an absent artist has no word") << QStringList{"-"} << QStringList{"Hit"} << "Hit"
                                                  << QStringList{"0"};
    // Results follow the tracks, not the fields: track 0 matches by artist, 1 by title, and 2 by
    // both, with its two entries side by side.
    QTest::newRow("own list order") << QStringList{"Neon Harbor", "Other", "Neon"}
                                    << QStringList{"Midnight", "Neon", "Neon"} << "Neon"
                                    << QStringList{"0", "1", "2", "2"};
}

void SearchPageTest::searchInMyAudio() {
    QFETCH(QStringList, artists);
    QFETCH(QStringList, titles);
    QFETCH(QString, query);
    QFETCH(QStringList, found);

    AudioTrackList own;
    for (int i = 0; i < artists.size(); ++i) {
        auto t = test::makeTrack(QString::number(i), QStringLiteral("x"));
        t->artist = artists.at(i) == QLatin1String("-") ? platform::OptionalText() : artists.at(i);
        t->title = titles.at(i);
        own.append(t);
    }
    // The search is static and reads this shared list, so no page has to be opened.
    Data::Lists::MyAudio().assign(own);
    QCOMPARE(aidsOf(SearchAudio::SearchInMyAudio(query)), found);
}

// --- Loading ---

void SearchPageTest::catalogueAndOwnResults() {
    // Gives the menu a selection and a title beforehand, so the checks below can tell that opening
    // the search replaces the title and leaves the number 3 alone.
    m_shell->shell->ViewModel.GetSelected(3, QStringLiteral("ПОПУЛЯРНЫЕ"));
    SearchAudio* page = m_shell->open<SearchAudio>(neonHarbor);
    QVERIFY(page);
    QCOMPARE(m_shell->requestsFor("audio.search"), 1);
    // The catalogue list is on screen, and it is where the player marks the playing track.
    SubListView& list = page->MyAudioList().AudioList;
    QCOMPARE(aidsOf(list.Items()), catalogueOf(neonHarbor));
    QCOMPARE(AudioListHelper::MostRecent(), &page->allAudio());
    QCOMPARE(page->ShuffleText.Text(), QStringLiteral("В случайном порядке (%1)").arg(catalogueOf(neonHarbor).size()));
    QVERIFY(!page->progressRing.IsActive());
    QVERIFY(page->HeaderStoryboard.GetCurrentState() != platform::ClockState::Stopped);
    QCOMPARE(list.itemsTopMargin(), 70.0);
    QCOMPARE(m_shell->shell->ViewModel.Title(), QStringLiteral("\"Neon Harbor\""));
    QCOMPARE(m_shell->shell->ViewModel.Num(), 3); // the menu selection stays

    // The user's own tracks by the artist, once each (their titles do not match).
    page->YouMusicButton_Click();
    // The button of the list on screen is the disabled one, so the two buttons swap state with
    // each click.
    QVERIFY(!page->YouMusicButton.IsEnabled());
    QVERIFY(page->AllMusicButton.IsEnabled());
    QStringList own;
    for (const sandbox::Track& t : m_service->userTracks())
        if (t.artist == neonHarbor)
            own.append(t.aid);
    QCOMPARE(aidsOf(list.Items()), own);
    QCOMPARE(page->ShuffleText.Text(), QStringLiteral("В случайном порядке (%1)").arg(own.size()));
    QVERIFY(!page->ProbablyViewInform.isVisible());

    page->AllMusicButton_Click();
    QVERIFY(!page->AllMusicButton.IsEnabled());
    QCOMPARE(aidsOf(list.Items()), catalogueOf(neonHarbor));
}

void SearchPageTest::catalogueFailedOrEmpty_data() {
    QTest::addColumn<bool>("fails");
    QTest::newRow("request fails") << true;
    QTest::newRow("nothing found") << false;
}

void SearchPageTest::catalogueFailedOrEmpty() {
    QFETCH(bool, fails);
    if (fails)
        test::TrackPagesFixture::breakNetwork();
    // The own list has matches for either query, yet they are not prepared.
    const QString query = fails ? neonHarbor : QStringLiteral("Neon zzzz");
    // Guards the premise of the test: without own matches, the empty own list checked below would
    // prove nothing.
    QVERIFY(!SearchAudio::SearchInMyAudio(query).isEmpty());
    SearchAudio* page = m_shell->open<SearchAudio>(query);
    QVERIFY(page);
    QCOMPARE(page->ProbablyText.Text(), fails ? QStringLiteral("Упс... Что-то пошло не так!") : QStringLiteral("В каталоге музыки ничего не найдено."));
    QVERIFY(page->ProbablyViewInform.isVisible());
    QVERIFY(!page->progressRing.IsActive());
    // The header animation depends on the request succeeding, not on tracks being found, so an
    // empty result still starts it.
    QCOMPARE(page->HeaderStoryboard.GetCurrentState() != platform::ClockState::Stopped, !fails);
    QCOMPARE(page->ShuffleText.Text(), QStringLiteral("В случайном порядке (0)"));
    QCOMPARE(page->myAudio->AudioTracks().count(), 0);

    // The page stays usable: both lists are empty, each with its text.
    page->YouMusicButton_Click();
    QCOMPARE(page->ProbablyText.Text(), QStringLiteral("В вашей музыке ничего не найдено."));
    QVERIFY(page->ProbablyViewInform.isVisible());
    QCOMPARE(page->ShuffleText.Text(), QStringLiteral("В случайном порядке (0)"));
    page->AllMusicButton_Click();
    // Switching lists goes by the empty list alone, so after a failed request the error text has
    // given way to the "nothing found" text.
    QCOMPARE(page->ProbablyText.Text(), QStringLiteral("В каталоге музыки ничего не найдено."));
    QCOMPARE(page->MyAudioList().AudioList.count(), 0);
}

void SearchPageTest::countAsFetchedThenAsShown() {
    SearchAudio* page = m_shell->open<SearchAudio>(neonHarbor);
    QVERIFY(page);
    // Five fetched, two of them without an address, which the preparation leaves out.
    AudioTrackList catalogue;
    // Tracks 1 and 3 get the empty address, which leaves 0, 2 and 4 to be shown.
    for (int i = 0; i < 5; ++i)
        catalogue.append(test::makeTrack(QString::number(i), i % 2 ? QString() : QStringLiteral("x")));
    // The spy has to exist before the result is handed over, or it could miss the signal.
    QSignalSpy finished(page, &TrackListPage::loadFinished);
    page->ShowSearchResult(page->BeginLoad(), catalogue, {});
    QVERIFY(test::TrackPagesFixture::emitted(finished));
    QCOMPARE(page->ShuffleText.Text(), QStringLiteral("В случайном порядке (5)"));
    QCOMPARE(page->MyAudioList().AudioList.count(), 3);
    page->AllMusicButton_Click();
    // The click counts the prepared list again, so the text drops from the 5 fetched to the 3
    // shown.
    QCOMPARE(page->ShuffleText.Text(), QStringLiteral("В случайном порядке (3)"));
}

// --- The header ---

void SearchPageTest::queryShownAsTyped_data() {
    QTest::addColumn<QString>("query");
    QTest::newRow("format item") << "{0}";
    QTest::newRow("braces and a percent") << "a {b} %1 }";
    QTest::newRow("quotation marks") << "\"Neon\" Harbor";
}

void SearchPageTest::queryShownAsTyped() {
    QFETCH(QString, query);
    QVERIFY(m_shell->open<SearchAudio>(query));
    // The expected title is joined by concatenation, so placeholders in the query play no part in
    // building it.
    QCOMPARE(m_shell->shell->ViewModel.Title(), QLatin1Char('"') + query + QLatin1Char('"'));
    QCOMPARE(m_shell->shell->TitlePage.Text(), QLatin1Char('"') + query + QLatin1Char('"'));
}

// --- The page cache ---

void SearchPageTest::backRestoresWithoutRequest() {
    SearchAudio* page = m_shell->open<SearchAudio>(neonHarbor);
    QVERIFY(page);
    // Leaves the page on the own list, so that coming back has to restore that choice and not the
    // catalogue list shown at first.
    page->YouMusicButton_Click();
    const AudioTrackList shown = page->MyAudioList().AudioList.Items();
    QVERIFY(m_shell->open<PopularPage>());
    // Drops the requests made so far, so that whatever is recorded afterwards comes from going
    // back.
    m_service->clearRequests();

    QSignalSpy restored(page, &TrackListPage::restored);
    m_shell->shell->ContentFrame.GoBack();
    // Compares addresses: the very same page object returns.
    QCOMPARE(m_shell->shown<SearchAudio>(), page);
    QVERIFY(test::TrackPagesFixture::emitted(restored));
    QVERIFY(m_service->requests().empty());
    QCOMPARE(m_shell->shell->ViewModel.Title(), QStringLiteral("\"Neon Harbor\""));
    // The list on screen when the page was left, prepared again by the newest helper.
    QCOMPARE(page->MyAudioList().AudioList.Items(), shown);
    QCOMPARE(AudioListHelper::MostRecent(), page->audioList.get());
}

// Here the page in between is another search, unlike the PopularPage above, so going back has to
// load the first query anew with one request.
void SearchPageTest::secondSearchThenBackSearchesAgain() {
    QVERIFY(m_shell->open<SearchAudio>(neonHarbor));
    QVERIFY(m_shell->open<SearchAudio>(QStringLiteral("Low Tide")));
    m_service->clearRequests();
    // Created before going back, because the page whose load is awaited is not known until the
    // navigation has happened.
    test::NextLoadSpy load(m_shell->shell->ContentFrame);
    m_shell->shell->ContentFrame.GoBack();
    SearchAudio* page = m_shell->shown<SearchAudio>();
    QVERIFY(page);
    QVERIFY(load.finished());
    QCOMPARE(page->searchAudio, neonHarbor);
    QCOMPARE(m_shell->requestsFor("audio.search"), 1);
    QCOMPARE(aidsOf(page->MyAudioList().AudioList.Items()), catalogueOf(neonHarbor));
}

// --- Downloads ---

void SearchPageTest::runningDownloadShowsItsProgress() {
    // A slow download of one of the catalogue's tracks by the artist.
    std::optional<sandbox::Track> lights;
    for (const sandbox::Track& t : m_service->catalogue())
        if (t.title == QLatin1String("Harbor Lights"))
            lights = t;
    QVERIFY(lights);
    const QString url = lights->url;
    sandbox::AudioFaults slow;
    // Slow enough for the download to be still running when the page has loaded and its progress
    // is read.
    slow.bytesPerSecond = 4000;
    m_service->setAudioFaults(url, slow);
    auto download = test::makeTrack(lights->aid, url, lights->ownerId);
    download->title = lights->title;
    download->artist = lights->artist;
    // The download must be under way before the page opens, since the page's rows are matched to
    // running downloads while they are prepared.
    QVERIFY(Helpers::DownloadTrackHelper::StartTrackDownload(download));

    SearchAudio* page = m_shell->open<SearchAudio>(neonHarbor);
    QVERIFY(page);
    const AudioTrackList shown = page->MyAudioList().AudioList.Items();
    // Looks the row up by address, so the comparison of the record itself remains a separate
    // check.
    const auto row = std::find_if(shown.cbegin(), shown.cend(), [&](const AudioTracksPtr& t) { return t->url == url; });
    QVERIFY(row != shown.cend());
    // The row is the download's own record, so it follows the download.
    QCOMPARE(*row, download);
    QCOMPARE(download->DownloadStatus(), platform::BackgroundTransferStatus::Running);
    // Waits for the value to rise above this reading, for up to 10 seconds, instead of expecting a
    // certain percentage.
    const double before = download->Percent();
    QTRY_VERIFY_WITH_TIMEOUT(download->Percent() > before, 10000);
}

// --- View ---

void SearchPageTest::view() {
    m_shell->darkTheme();
    test::ViewHarness views;
    SearchAudio* page = m_shell->openInView<SearchAudio>(views, neonHarbor);
    QVERIFY(page);
    QCOMPARE(views.textOf("ShuffleText"), page->ShuffleText.Text());
    // The catalogue list is shown first, so its button is the highlighted one.
    QCOMPARE(views.find("AllMusicButton")->property("highlighted").toBool(), true);
    QCOMPARE(views.find("YouMusicButton")->property("highlighted").toBool(), false);
    QVERIFY(views.find("AudioRow0"));
    views.screenshot(QStringLiteral("search_page"));
    VIEW_VERIFY_NO_WARNINGS();
}

QTEST_MAIN(SearchPageTest)
#include "tst_search_page.moc"
