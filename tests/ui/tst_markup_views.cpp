// Names from outside that hold markup, in the whole window against a sandbox whose every
// title, artist, album, person and group carries an image tag and a bold tag: the views
// show the characters as they are, and nothing fetches the image the tag names.

#include "Controls/AudioListElement.h"
#include "Pages/AudioPages/MyAudioPage.h"
#include "Pages/OtherPages/FriendsPage.h"
#include "Pages/OtherPages/GroupsPage.h"
#include "Pages/OtherPages/MainPage.h"
#include "SandboxSignIn.h"
#include "TestEnvironment.h"
#include "TestHttpServer.h"
#include "ViewHarness.h"
#include "app/App.h"
#include "platform/MessageDialog.h"
#include "platform/Window.h"
#include "playback/MediaPlayerHelper.h"
#include "sandbox/Sandbox.h"

#include <QQuickItem>
#include <QtTest>

using namespace Zandole;

class MarkupViewsTest : public QObject {
    Q_OBJECT

private slots:
    void namesShownAsTheyAre();

private:
    // The texts of every text element below the item named `objectName`.
    QStringList textsBelow(const test::ViewHarness& views, const QString& objectName) const;
};

QStringList MarkupViewsTest::textsBelow(const test::ViewHarness& views, const QString& objectName) const {
    QStringList texts;
    QQuickItem* root = views.find(objectName);
    if (!root)
        return texts;
    QList<QQuickItem*> pending{root};
    while (!pending.isEmpty()) {
        QQuickItem* item = pending.takeFirst();
        pending.append(item->childItems());
        if (item->property("textFormat").isValid())
            texts.append(item->property("text").toString());
    }
    return texts;
}

void MarkupViewsTest::namesShownAsTheyAre() {
    test::TestHttpServer listener; // the address the image tags name
    const QString markup = QStringLiteral(" <img src='%1/beacon.png'><b>bold</b>").arg(listener.baseUrl());
    test::TestEnvironment environment;
    sandbox::Sandbox service(sandbox::Sandbox::Options{.port = 0, .nameSuffix = markup});
    test::storeAccountOf(service);

    App app;
    test::ViewHarness views;
    MainPage* shell = test::launchShell(app, views);
    QVERIFY(shell);

    // The account's name in the pane, a track row, an album in the source pane.
    QTRY_VERIFY(views.textOf(QStringLiteral("UserName")).endsWith(markup));
    QTRY_VERIFY(views.find(QStringLiteral("AudioRow0")));
    const QString title = service.userTracks().first().title;
    QVERIFY(title.endsWith(markup));
    QTRY_VERIFY2(textsBelow(views, QStringLiteral("AudioRow0")).contains(title),
                 qPrintable(textsBelow(views, QStringLiteral("AudioRow0")).join(QLatin1Char('|'))));
    QTRY_VERIFY(views.find(QStringLiteral("AlbumEntry1")));
    QVERIFY2(textsBelow(views, QStringLiteral("AlbumEntry1")).contains(QStringLiteral("Road Trip") + markup),
             qPrintable(textsBelow(views, QStringLiteral("AlbumEntry1")).join(QLatin1Char('|'))));
    // The mini player with the playing track.
    auto* own = qobject_cast<MyAudioPage*>(shell->ContentFrame.Content());
    QVERIFY(own);
    own->MyAudioList().AudioList_ItemClick(0);
    QTRY_COMPARE(views.textOf(QStringLiteral("TrackTitle")), title);
    QCOMPARE(views.textOf(QStringLiteral("ArtistName")), service.userTracks().first().artist);
    Helpers::MediaPlayerHelper::player().Pause();
    views.settle(300);
    views.screenshot(QStringLiteral("markup-own-audio"));

    // A search for the markup itself: the header shows the query, the rows the titles.
    shell->HeaderSearchBox_QuerySubmitted(markup.trimmed());
    QTRY_COMPARE(views.textOf(QStringLiteral("TitlePage")), QLatin1Char('"') + markup.trimmed() + QLatin1Char('"'));
    QTRY_VERIFY(textsBelow(views, QStringLiteral("AudioRow0")).join(QString()).contains(markup));
    views.settle(300);
    views.screenshot(QStringLiteral("markup-search"));

    // Friend and group tiles.
    shell->ContentFrame.Navigate<FriendsPage>();
    QTRY_VERIFY(views.find(QStringLiteral("Friend0")));
    QTRY_VERIFY(textsBelow(views, QStringLiteral("FriendsList")).contains(QStringLiteral("Борис Орлов") + markup));
    views.settle(300);
    views.screenshot(QStringLiteral("markup-friends"));
    shell->ContentFrame.Navigate<GroupsPage>();
    QTRY_VERIFY(views.find(QStringLiteral("Group0")));
    QTRY_VERIFY(textsBelow(views, QStringLiteral("GroupsList")).contains(QStringLiteral("Synthwave Daily") + markup));
    views.settle(300);
    views.screenshot(QStringLiteral("markup-groups"));

    // No view read the tags: the image they name was never asked for.
    QVERIFY(listener.requests().empty());
    VIEW_VERIFY_NO_WARNINGS();
    platform::DialogHost::instance().dismissAll();
    ListPage::DropAllCaches();
}

QTEST_MAIN(MarkupViewsTest)
#include "tst_markup_views.moc"
