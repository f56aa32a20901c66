// The player page in the application window against the sandbox: opened from the mini
// player, the panel dragged up with the pointer to uncover the playlist, a tap on an
// entry, the drag back down and the playlist button.

#include "Controls/MediaPlayerControl.h"
#include "Controls/Notify.h"
#include "Pages/OtherPages/MainPage.h"
#include "Pages/PlayerPage.h"
#include "SandboxSignIn.h"
#include "TestEnvironment.h"
#include "ViewHarness.h"
#include "app/App.h"
#include "platform/ApplicationData.h"
#include "converters/ValueConverters.h"
#include "platform/Window.h"
#include "playback/MediaPlayerHelper.h"
#include "sandbox/Sandbox.h"
#include "service/Lists.h"

#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

using namespace Zandole;
using Helpers::MediaPlayerHelper;
using SDK::Data::AudioTrackList;

namespace {

using test::ViewHarness;

QQuickItem* below(QQuickItem* root, const QString& name) { return ViewHarness::below(root, name); }

// A vertical drag with the pointer from `from`, in steps.
void drag(QQuickWindow* window, QPoint from, int distance, int steps = 12) {
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    for (int i = 1; i <= steps; ++i)
        QTest::mouseMove(window, from + QPoint(0, distance * i / steps), 16);
    QTest::mouseRelease(window, Qt::LeftButton, {}, from + QPoint(0, distance), 16);
}

} // namespace

class PlayerPageViewTest : public QObject {
    Q_OBJECT

private slots:
    void dragUncoversThePlaylist();
};

void PlayerPageViewTest::dragUncoversThePlaylist() {
    test::TestEnvironment environment;
    sandbox::Sandbox service;
    test::storeAccountOf(service);
    // The shell's one-time re-sign-in dialog has been seen.
    platform::ApplicationData::Current().LocalSettingsContainer().setBool(QStringLiteral("ReloadNotyfi"), true);

    App app;
    test::ViewHarness views;
    QQuickWindow* window = views.loadMainWindow();
    QVERIFY(window);
    app.OnLaunched(QString());
    QTRY_VERIFY(test::shownShell());
    MainPage* shell = test::shownShell();

    // A play list of the sandbox's tracks, paused at the second one.
    AudioTrackList tracks;
    for (const sandbox::Track& t : service.catalogue()) {
        auto track = std::make_shared<SDK::Data::AudioTracks>();
        track->aid = t.aid;
        track->owner_id = t.ownerId;
        track->artist = t.artist;
        track->title = t.title;
        track->duration = Zandole::timeText(t.duration);
        track->url = t.url;
        tracks.append(track);
    }
    QVERIFY(tracks.size() >= 4);
    Data::Lists::PlayList().assign(tracks);
    MediaPlayerHelper::InitializationPlayer();
    MediaPlayerHelper::SetPlayList(tracks);
    MediaPlayerHelper::playbackList()->MoveTo(1);
    QTRY_COMPARE(MediaPlayerHelper::track().Title(), tracks.at(1)->title);
    QTRY_VERIFY(shell->Player().isVisible());

    shell->Player().NowPlaying_Click();
    QTRY_VERIFY(qobject_cast<PlayerPage*>(shell->ContentFrame.Content()));
    auto* page = qobject_cast<PlayerPage*>(shell->ContentFrame.Content());
    QTRY_VERIFY(views.find(QStringLiteral("PlayerPage")));
    QQuickItem* view = views.find(QStringLiteral("PlayerPage"));
    QQuickItem* panel = below(view, QStringLiteral("Player_Grid"));
    QVERIFY(panel);
    QVERIFY(!shell->Player().isVisible());
    QCOMPARE(shell->TitlePage.Text(), QStringLiteral("СЕЙЧАС ИГРАЕТ"));
    QCOMPARE(page->AudioList.count(), int(tracks.size()));
    QTRY_COMPARE(page->Player_Grid.ActualHeight(), panel->height());
    QCOMPARE(below(view, QStringLiteral("TrackTitle"))->property("text").toString(), *tracks.at(1)->title);
    QCOMPARE(below(view, QStringLiteral("TimePosition"))->property("text").toString(), page->TimePosition.Text());
    // Start-up notices (no saved tracks file here) are not the page's.
    shell->MainNotyfi().CloseButton_Click();
    views.settle(600);
    views.screenshot(QStringLiteral("player_page"));

    // The playlist toggle shows what it does: open the playlist at rest, close it raised.
    QQuickItem* toggleIcon = below(view, QStringLiteral("OpenPlayList_Icon"));
    QVERIFY(toggleIcon);
    QCOMPARE(toggleIcon->property("text").toString(), QStringLiteral("queue_music"));

    // Up from the compact part: with no target yet the drag moves nothing, its end
    // raises and pins the panel.
    const double raised = -(panel->height() - page->compactPanelHeight);
    const QPoint grip = panel->mapToScene(QPointF(panel->width() / 3, panel->height() - 170)).toPoint();
    drag(window, grip, -240);
    QTRY_VERIFY(page->BooleanShow);
    QVERIFY(page->BooleanSizeChanged);
    QTRY_COMPARE(panel->property("offset").toDouble(), raised);
    QCOMPARE(toggleIcon->property("text").toString(), QStringLiteral("expand_more"));
    QQuickItem* list = below(view, QStringLiteral("AudioList"));
    QVERIFY(list);
    QTRY_VERIFY(below(list, QStringLiteral("PlaylistRow2")));
    views.settle(300);
    views.screenshot(QStringLiteral("player_page_playlist"));

    // A tap on an entry moves the player there.
    QQuickItem* row = below(list, QStringLiteral("PlaylistRow2"));
    QTest::mouseClick(window, Qt::LeftButton, {}, row->mapToScene(QPointF(row->width() / 3, row->height() / 2)).toPoint());
    QTRY_COMPARE(MediaPlayerHelper::playbackList()->CurrentItemIndex(), 2);
    QTRY_COMPARE(below(view, QStringLiteral("TrackTitle"))->property("text").toString(), *tracks.at(2)->title);

    // Down from the raised panel's compact part, more than half way: back to rest.
    const QPoint top = panel->mapToScene(QPointF(panel->width() / 3, panel->height() - 170)).toPoint();
    drag(window, top, 400);
    QTRY_VERIFY(!page->BooleanShow);
    QTRY_COMPARE(panel->property("offset").toDouble(), 0.0);

    // The playlist button raises it again.
    QQuickItem* toggle = below(view, QStringLiteral("OpenPlayList_Button"));
    QVERIFY(toggle);
    QTest::mouseClick(window, Qt::LeftButton, {}, toggle->mapToScene(QPointF(toggle->width() / 2, toggle->height() / 2)).toPoint());
    QTRY_VERIFY(page->BooleanSizeChanged);
    QTRY_COMPARE(panel->property("offset").toDouble(), raised);

    // Leaving for another page shows the mini player again.
    shell->SplitViewTopList_ItemClick(3);
    QTRY_VERIFY(shell->Player().isVisible());

    // The artist artwork is a cached file named after the artist: '#' and "%2F" in the
    // name are the file's, not an address's fragment or an escaped folder.
    QTemporaryDir cache;
    const QString artwork = cache.filePath(QStringLiteral("AC#DC %2F Live.png"));
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(artwork, "PNG"));
    QQuickItem* art = below(views.find(QStringLiteral("Player")), QStringLiteral("image"));
    QVERIFY(art);
    MediaPlayerHelper::track().setImage(artwork);
    QCOMPARE(art->property("source").toUrl(), QUrl::fromLocalFile(artwork));
    QTRY_COMPARE(art->property("status").toInt(), 1); // Image.Ready
    // Any other address that is not the web's shows the placeholder.
    MediaPlayerHelper::track().setImage(QUrl::fromLocalFile(artwork).toString());
    QCOMPARE(art->property("source").toUrl(), QUrl());

    MediaPlayerHelper::player().Pause();
    views.settle(100);
    VIEW_VERIFY_NO_WARNINGS();
}

QTEST_MAIN(PlayerPageViewTest)
#include "tst_player_page_view.moc"
