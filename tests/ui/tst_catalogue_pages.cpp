// The popular and recommended pages against the sandbox, without a window: the
// groupings of their source combo box (shared with the saved tracks page), the choice
// each page type remembers, the count and information texts; and their views.

#include "../player/PlayerFixture.h"
#include "Pages/AudioPages/PopularPage.h"
#include "Pages/AudioPages/RecomendedPage.h"
#include "Pages/AudioPages/SavedPage.h"
#include "TrackPagesFixture.h"
#include "ViewHarness.h"
#include "service/Constants.h"

#include <QtTest>

using namespace Zandole;
using SDK::Data::AudioTrackList;
using SDK::Data::AudioTracksPtr;
using test::aidsOf;
using Strings::Constants;

namespace {

AudioTracksPtr track(const QString& aid, const platform::OptionalText& title, const QString& artist = QStringLiteral("A")) {
    auto t = test::makeTrack(aid, QStringLiteral("http://127.0.0.1:1/") + aid);
    t->title = title;
    t->artist = artist;
    return t;
}

// The group of each row of the list, in view order.
QStringList groupsOf(const SubListView& list) {
    QStringList groups;
    const TrackGroupingModel* view = list.GroupedItemsSource();
    for (int row = 0; view && row < view->rowCount(); ++row)
        groups.append(view->index(row, 0).data(TrackGroupingModel::GroupRole).toString());
    return groups;
}

} // namespace

class CataloguePagesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void firstCharacterGroups_data();
    void firstCharacterGroups();
    void artistGroups_data();
    void artistGroups();
    void loadShowsPreparedCount_data();
    void loadShowsPreparedCount();
    void failedOrEmptyLoad_data();
    void failedOrEmptyLoad();
    void groupingAnEmptyList();
    void choiceRememberedPerPageType();
    void backRestoresGroupedListWithoutRequest();
    void views();

private:
    // A page with `tracks` loaded through its catalogue load's result.
    template <typename Page>
    Page* loaded(const AudioTrackList& tracks);

    std::unique_ptr<sandbox::Sandbox> m_service;
    std::unique_ptr<test::TrackPagesFixture> m_shell;
    QLocale m_locale;
};

void CataloguePagesTest::initTestCase() {
    m_service = std::make_unique<sandbox::Sandbox>();
    m_shell = std::make_unique<test::TrackPagesFixture>(*m_service);
}

void CataloguePagesTest::init() { QVERIFY(m_shell->start()); }

void CataloguePagesTest::cleanup() {
    m_shell->stop();
    PopularPage::SourceNum = 0;
    RecomendedPage::SourceNum = 0;
    SavedPage::SourceNum = 0;
    QLocale::setDefault(m_locale);
}

void CataloguePagesTest::cleanupTestCase() {
    m_shell.reset();
    m_service.reset();
}

template <typename Page>
Page* CataloguePagesTest::loaded(const AudioTrackList& tracks) {
    Page* page = m_shell->open<Page>();
    if (!page)
        return nullptr;
    QSignalSpy finished(page, &TrackListPage::loadFinished);
    page->LoadCatalogueList([tracks] { return std::optional<AudioTrackList>(tracks); });
    if (!test::TrackPagesFixture::emitted(finished) || !finished.first().first().toBool())
        return nullptr;
    return page;
}

// --- Groupings ---

void CataloguePagesTest::firstCharacterGroups_data() {
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("order"); // aids (the index in titles) in view order
    QTest::addColumn<QStringList>("groups");

    // Every code unit up to '@' is '#', which is then the first group; '[' (91) is above
    // it; capital and small letters are apart, in code order.
    QTest::newRow("number sign and Latin")
        << QStringList{"Alpha", "1 digit", "[bracket", " space", "alpha", "!bang", "@at", "Beta", "Apple"}
        << QStringList{"1", "3", "5", "6", "0", "8", "7", "2", "4"}
        << QStringList{"#", "#", "#", "#", "A", "A", "B", "[", "a"};
    // Cyrillic keys come after every Latin one, in code order (Ё before А).
    QTest::newRow("Cyrillic in code order")
        << QStringList{"ёж", "Жук", "zebra", "Ёлка", "арбуз", "Азбука"}
        << QStringList{"2", "3", "5", "1", "4", "0"}
        << QStringList{"z", "Ё", "А", "Ж", "а", "ё"};
    // A title without a character joins the number sign group.
    QTest::newRow("empty title") << QStringList{"b", "", "#hash"} << QStringList{"1", "2", "0"}
                                 << QStringList{"#", "#", "b"};
}

void CataloguePagesTest::firstCharacterGroups() {
    QFETCH(QStringList, titles);
    QFETCH(QStringList, order);
    QFETCH(QStringList, groups);

    AudioTrackList tracks;
    for (int i = 0; i < titles.size(); ++i)
        tracks.append(track(QString::number(i), titles.at(i)));
    PopularPage::SourceNum = 1;
    PopularPage* page = loaded<PopularPage>(tracks);
    QVERIFY(page);
    SubListView& list = page->MyAudioList().AudioList;
    QVERIFY(list.isGrouped());
    QCOMPARE(aidsOf(list.Items()), order);
    QCOMPARE(groupsOf(list), groups);
    // The plain list keeps the fetched order.
    page->SourceComboBox.setSelectedIndex(0);
    QCOMPARE(PopularPage::SourceNum, 0);
    QVERIFY(!list.isGrouped());
    QCOMPARE(list.Items(), tracks);
}

void CataloguePagesTest::artistGroups_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("artists");
    QTest::addColumn<QStringList>("order");

    // Letter case keeps groups apart; "a\u200Bb" and "ab" compare equal in the Russian
    // collation and keep the order their artists first occur in.
    const QStringList artists{"beta", "Alpha", QStringLiteral("a\u200Bb"), "alpha", "гамма", "ab", "Alpha", "Beta"};
    QTest::newRow("ru_RU") << "ru_RU" << artists << QStringList{"4", "2", "5", "3", "1", "6", "0", "7"};
    QTest::newRow("C") << "C" << artists << QStringList{"1", "6", "7", "5", "3", "2", "0", "4"};
}

void CataloguePagesTest::artistGroups() {
    QFETCH(QString, locale);
    QFETCH(QStringList, artists);
    QFETCH(QStringList, order);

    QLocale::setDefault(QLocale(locale));
    AudioTrackList tracks;
    for (int i = 0; i < artists.size(); ++i)
        tracks.append(track(QString::number(i), QStringLiteral("t"), artists.at(i)));
    RecomendedPage::SourceNum = 2;
    RecomendedPage* page = loaded<RecomendedPage>(tracks);
    QVERIFY(page);
    SubListView& list = page->MyAudioList().AudioList;
    QCOMPARE(aidsOf(list.Items()), order);
    // One group per artist text; neighbouring groups follow the locale's order.
    QStringList groups = groupsOf(list);
    groups.removeDuplicates();
    QCOMPARE(groups.size(), QSet<QString>(artists.cbegin(), artists.cend()).size());
    for (int i = 1; i < groups.size(); ++i)
        QVERIFY2(QString::localeAwareCompare(groups.at(i - 1), groups.at(i)) <= 0, qPrintable(groups.at(i)));
}

// --- Loading ---

void CataloguePagesTest::loadShowsPreparedCount_data() {
    QTest::addColumn<bool>("popular");
    QTest::newRow("popular") << true;
    QTest::newRow("recommended") << false;
}

void CataloguePagesTest::loadShowsPreparedCount() {
    QFETCH(bool, popular);
    TrackListPage* page = popular ? static_cast<TrackListPage*>(m_shell->open<PopularPage>())
                                  : m_shell->open<RecomendedPage>();
    QVERIFY(page);
    QCOMPARE(m_shell->requestsFor(popular ? "audio.getPopular" : "audio.getRecommendations"), 1);
    QCOMPARE(m_shell->shell->TitlePage.Text(), popular ? QStringLiteral("ПОПУЛЯРНЫЕ") : QStringLiteral("РЕКОМЕНДУЕМЫЕ"));
    QCOMPARE(m_shell->shell->SplitViewTopList.SelectedIndex(), popular ? 3 : 2);
    const int fetched = popular ? 6 : 5;
    QCOMPARE(page->audioList->AudioTracks().count(), fetched);
    QCOMPARE(page->ShuffleText.Text(), QStringLiteral("В случайном порядке (%1)").arg(fetched));
    QVERIFY(!page->progressRing.IsActive());
    QVERIFY(!page->ProbablyViewInform.isVisible());
    QVERIFY(page->HeaderStoryboard.GetCurrentState() != platform::ClockState::Stopped);
    QCOMPARE(page->TrackList().AudioList.itemsTopMargin(), 70.0);

    // The count is taken after the preparation, which drops records without an address.
    AudioTrackList tracks{track("1", "a"), track("2", "b"), track("3", "c")};
    tracks[1]->url = QString();
    QSignalSpy finished(page, &TrackListPage::loadFinished);
    static_cast<GroupedTrackListPage*>(page)->LoadCatalogueList([tracks] { return std::optional<AudioTrackList>(tracks); });
    QVERIFY(test::TrackPagesFixture::emitted(finished));
    QCOMPARE(page->ShuffleText.Text(), QStringLiteral("В случайном порядке (2)"));
}

void CataloguePagesTest::failedOrEmptyLoad_data() {
    QTest::addColumn<bool>("fails");
    QTest::newRow("request fails") << true;
    QTest::newRow("empty list") << false;
}

void CataloguePagesTest::failedOrEmptyLoad() {
    QFETCH(bool, fails);
    PopularPage::SourceNum = 2;
    PopularPage* page = nullptr;
    if (fails) {
        test::TrackPagesFixture::breakNetwork();
        page = m_shell->open<PopularPage>();
    } else {
        page = m_shell->open<PopularPage>();
        QVERIFY(page);
        QSignalSpy finished(page, &TrackListPage::loadFinished);
        page->HeaderStoryboard.Stop();
        page->LoadCatalogueList([] { return std::optional<AudioTrackList>(AudioTrackList{}); });
        QVERIFY(test::TrackPagesFixture::emitted(finished));
    }
    QVERIFY(page);
    QCOMPARE(page->ProbablyText.Text(), fails ? QStringLiteral("Упс... Что-то пошло не так!") : QStringLiteral("Нет аудизаписей для отображения."));
    QVERIFY(page->ProbablyViewInform.isVisible());
    QVERIFY(!page->progressRing.IsActive());
    QCOMPARE(page->ShuffleText.Text(), QStringLiteral("В случайном порядке (0)"));
    QCOMPARE(page->MyAudioList().AudioList.count(), 0);
    // The header does not come in, and the combo box keeps its selection.
    QCOMPARE(page->HeaderStoryboard.GetCurrentState(), platform::ClockState::Stopped);
    QCOMPARE(page->SourceComboBox.SelectedIndex(), 2);
}

void CataloguePagesTest::groupingAnEmptyList() {
    PopularPage* page = loaded<PopularPage>({track("1", "x")});
    QVERIFY(page);
    QSignalSpy finished(page, &TrackListPage::loadFinished);
    page->LoadCatalogueList([] { return std::optional<AudioTrackList>(AudioTrackList{}); });
    QVERIFY(test::TrackPagesFixture::emitted(finished));
    page->SourceComboBox.setSelectedIndex(1);
    QVERIFY(page->MyAudioList().AudioList.isGrouped());
    QCOMPARE(page->MyAudioList().AudioList.count(), 0);
    QVERIFY(page->ProbablyViewInform.isVisible());
}

// --- The remembered choice ---

void CataloguePagesTest::choiceRememberedPerPageType() {
    PopularPage* popular = m_shell->open<PopularPage>();
    QVERIFY(popular);
    popular->SourceComboBox.setSelectedIndex(2);
    QCOMPARE(PopularPage::SourceNum, 2);
    QVERIFY(popular->MyAudioList().AudioList.isGrouped());

    // Each page type has its own choice.
    RecomendedPage* recommended = m_shell->open<RecomendedPage>();
    QVERIFY(recommended);
    QCOMPARE(RecomendedPage::SourceNum, 0);
    QCOMPARE(recommended->SourceComboBox.SelectedIndex(), 0);
    QVERIFY(!recommended->MyAudioList().AudioList.isGrouped());
    recommended->SourceComboBox.setSelectedIndex(1);

    // The saved page has its own too, applied after its load.
    auto stored = test::makeTrack("9", QStringLiteral("http://127.0.0.1:1/9"));
    stored->setLocalStatus(true);
    Data::Lists::LocalTracks().append(stored);
    SavedPage* saved = m_shell->open<SavedPage>();
    QVERIFY(saved);
    QCOMPARE(SavedPage::SourceNum, 0);
    QVERIFY(!saved->AudioList().isGrouped());
    SavedPage::SourceNum = 2;

    // Opened anew (not by going back), the popular page loads again and shows the list
    // grouped by artist, though its combo box shows that choice from the start.
    m_service->clearRequests();
    popular = m_shell->open<PopularPage>();
    QVERIFY(popular);
    QCOMPARE(m_shell->requestsFor("audio.getPopular"), 1);
    QCOMPARE(popular->SourceComboBox.SelectedIndex(), 2);
    QVERIFY(popular->MyAudioList().AudioList.isGrouped());
    const QStringList groups = groupsOf(popular->MyAudioList().AudioList);
    QCOMPARE(groups.count(QStringLiteral("Glass Arcade")), 2);
    QCOMPARE(groups.lastIndexOf(QStringLiteral("Glass Arcade")) - groups.indexOf(QStringLiteral("Glass Arcade")), 1);
    QCOMPARE(RecomendedPage::SourceNum, 1);
    QCOMPARE(m_shell->open<SavedPage>()->AudioList().isGrouped(), true);
}

void CataloguePagesTest::backRestoresGroupedListWithoutRequest() {
    PopularPage::SourceNum = 1;
    PopularPage* popular = m_shell->open<PopularPage>();
    QVERIFY(popular);
    const AudioTrackList grouped = popular->MyAudioList().AudioList.Items();
    QVERIFY(m_shell->open<RecomendedPage>());
    m_service->clearRequests();

    QSignalSpy restored(popular, &TrackListPage::restored);
    m_shell->shell->ContentFrame.GoBack();
    QCOMPARE(m_shell->shown<PopularPage>(), popular);
    QVERIFY(test::TrackPagesFixture::emitted(restored));
    QCOMPARE(m_service->requests().size(), std::size_t(0));
    QCOMPARE(m_shell->shell->TitlePage.Text(), QStringLiteral("ПОПУЛЯРНЫЕ"));
    // The grouped view stays, and its records, in view order, are the prepared ones.
    QVERIFY(popular->MyAudioList().AudioList.isGrouped());
    QCOMPARE(popular->MyAudioList().AudioList.Items(), grouped);
    QCOMPARE(popular->audioList->AudioTracks().items(), grouped);
}

// --- Views ---

void CataloguePagesTest::views() {
    // The popular page grouped by first character, the recommended page by artist.
    PopularPage::SourceNum = 1;
    RecomendedPage::SourceNum = 2;
    m_shell->darkTheme();
    test::ViewHarness views;
    for (bool popular : {true, false}) {
        GroupedTrackListPage* page = popular ? static_cast<GroupedTrackListPage*>(m_shell->openInView<PopularPage>(views))
                                             : m_shell->openInView<RecomendedPage>(views);
        QVERIFY(page);
        QCOMPARE(views.textOf("ShuffleText"), page->ShuffleText.Text());
        QCOMPARE(views.find("SourceComboBox")->property("currentIndex").toInt(), popular ? 1 : 2);
        QVERIFY(views.find("AudioRow0"));
        QCOMPARE(views.find("HeaderPanel")->opacity(), 1.0);
        views.screenshot(popular ? QStringLiteral("popular_page") : QStringLiteral("recommended_page"));
    }
    VIEW_VERIFY_NO_WARNINGS();
}

QTEST_MAIN(CataloguePagesTest)
#include "tst_catalogue_pages.moc"
