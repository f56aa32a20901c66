// The own audio page and the mini player in the application window, offscreen against
// the sandbox: no QML warning, the sandbox user's tracks with one playing, and a page
// that comes back with its scroll position after going forward and back.

#include "Controls/AudioListElement.h"
#include "Pages/AudioPages/FriendAudioPage.h"
#include "Pages/AudioPages/GroupAudioPage.h"
#include "Pages/AudioPages/MyAudioPage.h"
#include "Pages/AudioPages/PopularPage.h"
#include "Pages/AudioPages/RecomendedPage.h"
#include "Pages/AudioPages/SavedPage.h"
#include "Pages/AudioPages/SearchAudio.h"
#include "Pages/OtherPages/MainPage.h"
#include "SandboxSignIn.h"
#include "TrackPagesFixture.h"
#include "TestEnvironment.h"
#include "TrackPagesFixture.h"
#include "ViewHarness.h"
#include "app/App.h"
#include "platform/MessageDialog.h"
#include "platform/Window.h"
#include "playback/MediaPlayerHelper.h"
#include "sandbox/Sandbox.h"

#include <QQuickItem>
#include <QtTest>

using namespace Zandole;

namespace {

// Whether the person sees `item`: visible, and not faded out by it or a parent.
bool onScreen(const QQuickItem* item) {
    if (!item || !item->isVisible())
        return false;
    qreal opacity = 1;
    for (; item; item = item->parentItem())
        opacity *= item->opacity();
    return opacity > 0.99;
}

// Opens the track list page `name` in `views` and waits for its load.
TrackListPage* openInView(test::TrackPagesFixture& shell, test::ViewHarness& views, const QString& name) {
    if (name == QLatin1String("own audio"))
        return shell.openInView<MyAudioPage>(views);
    if (name == QLatin1String("popular"))
        return shell.openInView<PopularPage>(views);
    if (name == QLatin1String("recommended"))
        return shell.openInView<RecomendedPage>(views);
    if (name == QLatin1String("saved"))
        return shell.openInView<SavedPage>(views);
    if (name == QLatin1String("search"))
        return shell.openInView<SearchAudio>(views, QStringLiteral("Neon Harbor"));
    if (name == QLatin1String("friend audio"))
        return shell.openInView<FriendAudioPage>(
            views, QVariant::fromValue(SDK::Data::Friends{QStringLiteral("201"), QStringLiteral("Борис Орлов"), QString()}));
    if (name == QLatin1String("group audio"))
        return shell.openInView<GroupAudioPage>(
            views, QVariant::fromValue(SDK::Data::Groups{QStringLiteral("-301"), QStringLiteral("Synthwave Daily"), QString()}));
    return nullptr;
}

} // namespace

class ListPagesViewTest : public QObject {
    Q_OBJECT

private slots:
    void ownAudioWithPlayingTrack();
    void headerAfterAFailedLoad_data();
    void headerAfterAFailedLoad();
};

void ListPagesViewTest::ownAudioWithPlayingTrack() {
    test::TestEnvironment environment;
    sandbox::Sandbox service;
    test::storeAccountOf(service);

    App app;
    test::ViewHarness views;
    MainPage* shell = test::launchShell(app, views);
    QVERIFY(shell);
    QTRY_VERIFY(qobject_cast<MyAudioPage*>(shell->ContentFrame.Content()));
    auto* page = qobject_cast<MyAudioPage*>(shell->ContentFrame.Content());
    QTRY_VERIFY(!page->progressRing.IsActive());
    QTRY_COMPARE(views.textOf("UserName").isEmpty(), false);
    // The sign-in page ran, so no re-sign-in dialog covers the list.
    QCOMPARE(platform::DialogHost::instance().count(), 0);
    QCOMPARE(views.textOf("ShuffleText"), QStringLiteral("В случайном порядке (%1)").arg(page->audioList->AudioTracks().count()));
    // A row shows its record's title over its artist.
    QQuickItem* firstRow = views.find("AudioRow0");
    QVERIFY(firstRow);
    const SDK::Data::AudioTracksPtr first = page->audioList->AudioTracks().at(0);
    QCOMPARE(views.below(firstRow, "RowTitle")->property("text").toString(), *first->title);
    QCOMPARE(views.below(firstRow, "RowArtist")->property("text").toString(), *first->artist);
    QVERIFY(*first->title != *first->artist);

    // A tap on the second row plays it; the mini player shows it.
    page->MyAudioList().AudioList_ItemClick(1);
    const QString title = *page->audioList->AudioTracks().at(1)->title;
    QTRY_COMPARE(views.textOf("TrackTitle"), title);
    QTRY_VERIFY(views.find("Player")->isVisible());
    QTRY_VERIFY(page->audioList->AudioTracks().at(1)->PlaybackStatus());
    Helpers::MediaPlayerHelper::player().Pause();
    views.settle(600);
    views.screenshot(QStringLiteral("own_audio_playing"));

    // Scrolled down past the header's height, the header leaves over the top; scrolled
    // back up, it comes back. (A short window, so that the own list scrolls.)
    auto* list = qobject_cast<QQuickItem*>(views.find("AudioList"));
    QVERIFY(list);
    QQuickItem* header = views.find("HeaderPanel");
    QVERIFY(header);
    views.window()->resize(1100, 420);
    QTRY_VERIFY(list->property("contentHeight").toDouble() > list->height() + 150);
    QCOMPARE(header->y(), 0.0);
    const double top = list->property("contentY").toDouble();
    auto headerAtRest = [page] {
        return page->HideHeaderStoryboard.GetCurrentState() != platform::ClockState::Active &&
               page->ShowHeaderStoryboard.GetCurrentState() != platform::ClockState::Active;
    };
    for (int step = 5; step <= 8; ++step)
        list->setProperty("contentY", top + 20 * step);
    QTRY_VERIFY(headerAtRest());
    QTRY_COMPARE(header->y(), -header->height());
    for (int step = 7; step >= 0; --step)
        list->setProperty("contentY", top + 20 * step);
    QTRY_VERIFY(headerAtRest());
    QTRY_COMPARE(header->y(), 0.0);
    views.window()->resize(1100, 720);

    // The grouped bookmarks, chosen in the source pane with the pointer: that source is
    // the highlighted one. Forward and back keeps list and position.
    QSignalSpy finished(page, &TrackListPage::loadFinished);
    QVERIFY(views.click("SourceButton"));
    QQuickItem* pane = views.find("ContentSplit");
    QTRY_COMPARE(pane->x() + pane->width(), views.find("MyAudioPage")->width());
    QVERIFY(views.click("SourceEntry1"));
    QVERIFY(test::TrackPagesFixture::emitted(finished));
    QTRY_VERIFY(!pane->isVisible());
    QVERIFY(views.find("SourceEntry1")->property("highlighted").toBool());
    QVERIFY(!views.find("SourceEntry0")->property("highlighted").toBool());
    views.settle(300);
    list->setProperty("contentY", 40.0);
    views.settle(300);
    const double offset = list->property("contentY").toDouble();
    views.screenshot(QStringLiteral("own_audio_grouped"));
    shell->ContentFrame.Navigate<PopularPage>();
    views.settle(200);
    QSignalSpy restored(page, &TrackListPage::restored);
    shell->ContentFrame.GoBack();
    QTRY_COMPARE(restored.count(), 1);
    views.settle(300);
    QCOMPARE(list->property("contentY").toDouble(), offset);
    QVERIFY(list->isVisible());

    // Selection mode: the command bar replaces the mini player.
    page->MyAudioList().AudioDataGrid_RightTapped(0, 40, 40);
    page->MyAudioList().SelectButton_Click();
    page->MyAudioList().AudioList_ItemClick(2);
    views.settle(300);
    QVERIFY(views.find("AudioCommandBar")->isVisible());
    QVERIFY(!views.find("Player")->isVisible());
    views.screenshot(QStringLiteral("own_audio_selection"));
    page->MyAudioList().CancleSelectMode_Click();
    VIEW_VERIFY_NO_WARNINGS();
    platform::DialogHost::instance().dismissAll();
    ListPage::DropAllCaches();
}

void ListPagesViewTest::headerAfterAFailedLoad_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("controls");
    QTest::addColumn<QString>("text");
    const QString failed = QStringLiteral("Упс... Что-то пошло не так!");
    const QStringList source{"ShuffleButton", "SourceButton"};
    const QStringList grouping{"ShuffleButton", "SourceComboBox"};
    QTest::newRow("own audio") << "own audio" << source << failed;
    QTest::newRow("popular") << "popular" << grouping << failed;
    QTest::newRow("recommended") << "recommended" << grouping << failed;
    QTest::newRow("saved, empty") << "saved" << grouping << QStringLiteral("Нет аудизаписей для отображения.");
    QTest::newRow("search") << "search" << QStringList{"ShuffleButton", "AllMusicButton", "YouMusicButton"} << failed;
    QTest::newRow("friend audio") << "friend audio" << source << failed;
    QTest::newRow("group audio") << "group audio" << source << failed;
}

// A load that fails (or finds nothing) fades no header in; the header is there all the
// same, with the controls that lead to another source, grouping or result list.
void ListPagesViewTest::headerAfterAFailedLoad() {
    QFETCH(QString, page);
    QFETCH(QStringList, controls);
    QFETCH(QString, text);
    sandbox::Sandbox service;
    test::TrackPagesFixture shell(service);
    QVERIFY(shell.start());
    shell.darkTheme();
    test::TrackPagesFixture::breakNetwork();
    {
        test::ViewHarness views;
        TrackListPage* shown = openInView(shell, views, page);
        QVERIFY(shown);
        QVERIFY(!shown->progressRing.IsActive());
        QVERIFY(onScreen(views.find("ProbablyViewInform")));
        QCOMPARE(views.textOf("ProbablyText"), text);
        QVERIFY(onScreen(views.find("HeaderPanel")));
        for (const QString& control : controls)
            QVERIFY2(onScreen(views.find(control)), qPrintable(control));
        views.screenshot(QStringLiteral("failed_load_") + QString(page).replace(' ', '_'));
        VIEW_VERIFY_NO_WARNINGS();
    }
    platform::DialogHost::instance().dismissAll();
    shell.stop();
}

QTEST_MAIN(ListPagesViewTest)
#include "tst_list_pages_view.moc"
