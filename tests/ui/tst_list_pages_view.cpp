// The own audio page and the mini player in the application window, offscreen against
// the sandbox: no QML warning, the sandbox user's tracks with one playing, and a page
// that comes back with its scroll position after going forward and back.

#include "Controls/AudioListElement.h"
#include "Pages/AudioPages/MyAudioPage.h"
#include "Pages/AudioPages/PopularPage.h"
#include "Pages/OtherPages/MainPage.h"
#include "SandboxSignIn.h"
#include "TrackPagesFixture.h"
#include "TestEnvironment.h"
#include "ViewHarness.h"
#include "app/App.h"
#include "platform/MessageDialog.h"
#include "platform/Window.h"
#include "playback/MediaPlayerHelper.h"
#include "sandbox/Sandbox.h"
#include "service/UserData.h"

#include <QQuickItem>
#include <QtTest>

using namespace Zandole;

class ListPagesViewTest : public QObject {
    Q_OBJECT

private slots:
    void ownAudioWithPlayingTrack();
};

void ListPagesViewTest::ownAudioWithPlayingTrack() {
    test::TestEnvironment environment;
    sandbox::Sandbox service;
    test::signInTo(service);
    SDK::UserData::UserDataLocalSave();
    platform::Window::Current().reset();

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

QTEST_MAIN(ListPagesViewTest)
#include "tst_list_pages_view.moc"
