// The views of the friends and groups pages and of the owner audio pages, offscreen
// against the sandbox: each loads without a QML warning, shows the page's state and
// the pictures the sandbox serves, and leaves a screenshot.

#include "Pages/AudioPages/FriendAudioPage.h"
#include "Pages/AudioPages/GroupAudioPage.h"
#include "Pages/OtherPages/FriendsPage.h"
#include "Pages/OtherPages/GroupsPage.h"
#include "Pages/OtherPages/MainPage.h"
#include "SandboxSignIn.h"
#include "TestEnvironment.h"
#include "ViewHarness.h"
#include "app/App.h"
#include "platform/ApplicationData.h"
#include "platform/MessageDialog.h"
#include "platform/Window.h"
#include "sandbox/Sandbox.h"
#include "service/UserData.h"

#include <QPointer>
#include <QQuickItem>
#include <QSignalSpy>
#include <QtTest>

using namespace Zandole;

// Both cases are data-driven, and init() and cleanup() run around each row, so a row has its own
// environment, App and MainPage while the harness and the sandbox object are shared. A case
// navigates the shell's frame, hands the page found there to loadView(), then looks items up by
// objectName and compares them with the page's own state.
class PeopleViewsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void peoplePage_data();
    void peoplePage();
    void ownerAudioPage_data();
    void ownerAudioPage();

private:
    QQuickItem* loadView(platform::Page* page);
    QList<QQuickItem*> pictures() const;

    // One harness for the run: the style is set once, before the first view.
    std::unique_ptr<test::ViewHarness> m_views;
    // Turns null by itself when the item is destroyed, so cleanup() can delete it even after a row
    // that failed before it had a view.
    QPointer<QQuickItem> m_view;

    std::unique_ptr<test::TestEnvironment> m_environment;
    sandbox::Sandbox m_service;
    std::unique_ptr<App> m_app;
    std::shared_ptr<MainPage> m_shell;
};

void PeopleViewsTest::initTestCase() { m_views = std::make_unique<test::ViewHarness>(); }

// The order matters: the environment comes first because sign-in and settings are written into it,
// the sandbox is reset before signing in to it, and the flag for the shell's one-time dialog is
// stored before MainPage is made. Warnings are cleared last, so VIEW_VERIFY_NO_WARNINGS() judges
// the row alone and not its setup.
void PeopleViewsTest::init() {
    m_environment = std::make_unique<test::TestEnvironment>();
    m_service.reset();
    test::signInTo(m_service);
    platform::Window::Current().reset();
    platform::ApplicationData::Current().LocalSettingsContainer().setBool(QStringLiteral("ReloadNotyfi"), true);
    // The application in its dark theme, which the track lists shade their rows by.
    m_app = std::make_unique<App>();
    m_app->StatusBarColor();
    m_shell = platform::Page::make<MainPage>();
    test::ViewHarness::clearWarnings();
}

void PeopleViewsTest::cleanup() {
    // The view goes before its page.
    delete m_view.data();
    m_shell.reset();
    // Cached lists would otherwise outlive the row and could stand in for a fresh load in the next
    // one.
    ListPage::DropAllCaches();
    platform::DialogHost::instance().dismissAll();
    QTest::qWait(50);
    // Destroys what was released with deleteLater() now, while the App and the environment still
    // exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SDK::UserData::setAccessToken(std::nullopt);
    SDK::UserData::setUserId(std::nullopt);
    m_app.reset();
    // Made first in init(), so it goes last.
    m_environment.reset();
}

// Gives the page to the QML under the name "page", as a plain QObject pointer. The page stays
// owned by the frame. If loading fails the result is null and the window is left alone, which is
// why callers wrap the call in QVERIFY.
QQuickItem* PeopleViewsTest::loadView(platform::Page* page) {
    m_view = m_views->load(page->viewSource(), {{QStringLiteral("page"), QVariant::fromValue<QObject*>(page)}});
    // The shell's dark window around the page.
    if (m_view)
        m_views->window()->setColor(Qt::black);
    return m_view;
}

// Walks the visual tree breadth first. It follows childItems() instead of QObject children,
// because items made by a delegate need not have the view as their QObject ancestor. A view must
// be loaded, as the walk starts by reading m_view.
QList<QQuickItem*> PeopleViewsTest::pictures() const {
    QList<QQuickItem*> found;
    QList<QQuickItem*> pending{m_view.data()};
    while (!pending.isEmpty()) {
        QQuickItem* item = pending.takeFirst();
        if (item->objectName() == QLatin1String("Picture"))
            found.append(item);
        pending.append(item->childItems());
    }
    return found;
}

void PeopleViewsTest::peoplePage_data() {
    QTest::addColumn<bool>("groups");
    // Used twice: as the range of tile names to look for, 3 giving Friend0 to Friend2, and as the
    // exact number of pictures in the view.
    QTest::addColumn<int>("tiles");
    QTest::newRow("friends") << false << 3;
    QTest::newRow("groups") << true << 3;
}

void PeopleViewsTest::peoplePage() {
    QFETCH(bool, groups);
    QFETCH(int, tiles);
    if (groups)
        m_shell->ContentFrame.Navigate<GroupsPage>();
    else
        m_shell->ContentFrame.Navigate<FriendsPage>();
    // Both pages are handled through their common base, which has the progress ring.
    auto* page = qobject_cast<ListPage*>(m_shell->ContentFrame.Content());
    QVERIFY(page);
    // Waits for the list to load before the view is built, so the tiles are there once the view
    // has settled.
    QTRY_VERIFY(!page->progressRing.IsActive());

    QVERIFY(loadView(page));
    m_views->settle();
    QVERIFY(m_views->find(groups ? QStringLiteral("GroupsList") : QStringLiteral("FriendsList"))->isVisible());
    QVERIFY(!m_views->find(groups ? QStringLiteral("MGroupsList") : QStringLiteral("MFriendsList"))->isVisible());
    QVERIFY(!m_views->find(QStringLiteral("ProbablyViewInform"))->isVisible());
    const QString prefix = groups ? QStringLiteral("Group") : QStringLiteral("Friend");
    for (int i = 0; i < tiles; ++i)
        QVERIFY2(m_views->find(prefix + QString::number(i)), qPrintable(QString::number(i)));

    // Every picture comes from the sandbox.
    QCOMPARE(pictures().size(), tiles);
    for (QQuickItem* picture : pictures()) {
        // The source is set as soon as the tile exists and is compared at once; the picture itself
        // arrives later, so its status is polled.
        QVERIFY(picture->property("source").toUrl().toString().startsWith(m_service.baseUrl() + "/photos/"));
        QTRY_COMPARE(picture->property("status").toInt(), 1); // Image.Ready
    }
    m_views->settle(400);
    m_views->screenshot(groups ? QStringLiteral("groups_page") : QStringLiteral("friends_page"));

    // A click on the second tile opens the audio page of the one it shows.
    const QString second = m_views->find(prefix + "1")->property("name").toString();
    QVERIFY(!second.isEmpty());
    // The two names must differ, or the title check below would also pass if the click had opened
    // the first tile.
    QVERIFY(second != m_views->find(prefix + "0")->property("name").toString());
    QVERIFY(m_views->click(prefix + "1"));
    // Either audio page will do here; the title then tells whose it is, since the shell shows the
    // owner's name in capitals.
    QTRY_VERIFY(qobject_cast<OwnerAudioPage*>(m_shell->ContentFrame.Content()));
    QCOMPARE(m_shell->ViewModel.Title(), second.toUpper());
    VIEW_VERIFY_NO_WARNINGS();
}

void PeopleViewsTest::ownerAudioPage_data() {
    QTest::addColumn<bool>("group");
    QTest::addColumn<bool>("wall");
    QTest::newRow("friend, recordings") << false << false;
    QTest::newRow("group, wall") << true << true;
}

void PeopleViewsTest::ownerAudioPage() {
    QFETCH(bool, group);
    QFETCH(bool, wall);
    if (group)
        m_shell->ContentFrame.Navigate<GroupAudioPage>(QVariant::fromValue(
            SDK::Data::Groups{QStringLiteral("-301"), QStringLiteral("Synthwave Daily"), QString()}));
    else
        m_shell->ContentFrame.Navigate<FriendAudioPage>(QVariant::fromValue(
            SDK::Data::Friends{QStringLiteral("201"), QStringLiteral("Борис Орлов"), QString()}));
    auto* page = qobject_cast<OwnerAudioPage*>(m_shell->ContentFrame.Content());
    QVERIFY(page);
    // Attached before the view is loaded, so a load that finishes while the view is being built is
    // counted too.
    QSignalSpy finished(page, &TrackListPage::loadFinished);
    QVERIFY(loadView(page));
    QTRY_COMPARE(finished.size(), 1);
    if (wall) {
        // Index 1 is the wall. Changing the source starts a second load, so the total must reach 2
        // before the rows are read; the friend row stays on the recordings loaded first.
        page->SourceList.setSelectedIndex(1);
        QTRY_COMPARE(finished.size(), 2);
    }
    m_views->settle(500);

    QCOMPARE(m_views->textOf(QStringLiteral("ShuffleText")), page->ShuffleText.Text());
    QCOMPARE(m_views->textOf(QStringLiteral("SourceButton")), page->SourceButton.Text());
    QVERIFY(m_views->find(QStringLiteral("AudioRow0")));
    QVERIFY(!m_views->find(QStringLiteral("ProbablyViewInform"))->isVisible());
    // Compares the view's row count with the page's list, so the case doesn't depend on how many
    // tracks the sandbox holds.
    QCOMPARE(m_views->find(QStringLiteral("AudioList"))->property("count").toInt(),
             page->MyAudioList().AudioList.count());

    QVERIFY(m_views->find(QStringLiteral("SourceEntry1")));
    QVERIFY(m_views->find(QStringLiteral("AlbumEntry1")));
    // The wall is shown with the source pane open (the source button opens it).
    if (wall) {
        page->SourceButton_Click();
        m_views->settle(300);
        QVERIFY(m_views->find(QStringLiteral("ContentSplit"))->isVisible());
    }
    m_views->screenshot(group ? QStringLiteral("group_audio_page") : QStringLiteral("friend_audio_page"));
    VIEW_VERIFY_NO_WARNINGS();
}

QTEST_MAIN(PeopleViewsTest)
#include "tst_people_views.moc"
