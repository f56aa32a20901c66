// The friends and groups pages and the audio pages of a friend and a group, driven
// without a window against the sandbox: what they fetch, what they show, where a tap
// leads, and how they come back from the page cache.

#include "Pages/AudioPages/FriendAudioPage.h"
#include "Pages/AudioPages/GroupAudioPage.h"
#include "Pages/OtherPages/FriendsPage.h"
#include "Pages/OtherPages/GroupsPage.h"
#include "Pages/OtherPages/MainPage.h"
#include "SandboxSignIn.h"
#include "TestEnvironment.h"
#include "TestHttpServer.h"
#include "TrackPagesFixture.h"
#include "platform/ApplicationData.h"
#include "platform/HttpClient.h"
#include "platform/MessageDialog.h"
#include "platform/Window.h"
#include "sandbox/Sandbox.h"
#include "service/Constants.h"
#include "service/UserData.h"

#include <QSignalSpy>
#include <QUrlQuery>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <thread>

using namespace Zandole;
using SDK::Data::Friends;
using SDK::Data::Groups;
using Strings::Constants;

namespace {

// A page to go forward to from an audio page.
class ElsewherePage : public platform::Page {
    Q_OBJECT
};

// The two page cache tests navigate to this type to leave a page forward. ElsewherePage adds
// nothing to platform::Page, so a request recorded after the way back belongs to the page returned
// to.
const platform::PageType elsewhere(QStringLiteral("ElsewherePage"), [] { return platform::Page::make<ElsewherePage>(); });

// The queries of the requests of REST method `method` ("audio.get"), in order.
template <typename Request>
QList<QUrlQuery> queriesOf(const std::vector<Request>& requests, const QString& method) {
    // Needs no more of a request than `path` and `rawQuery`, so it reads the sandbox's record as
    // well as a relay's. The result is empty when the method was not called; callers that take
    // last() rely on an earlier check or on a load that has ended.
    QList<QUrlQuery> found;
    // The whole end of the path is compared, so that "audio.get" does not match "audio.getAlbums":
    // "/method/audio.get.xml" is no suffix of "/method/audio.getAlbums.xml".
    const QByteArray suffix = "/method/" + method.toUtf8() + ".xml";
    for (const Request& request : requests) {
        if (request.path.endsWith(suffix))
            found.append(QUrlQuery(QString::fromUtf8(request.rawQuery)));
    }
    return found;
}

// The records the sandbox seeds (they stand in its catalogue).
const Friends boris{QStringLiteral("201"), QStringLiteral("Борис Орлов"), QString()};
// A group's id carries its minus sign and is compared with `owner_id` as it stands, which lets
// friends and groups share the owner checks below.
const Groups synthwave{QStringLiteral("-301"), QStringLiteral("Synthwave Daily"), QString()};

// Counts the tracks of `owner` in the sandbox's catalogue, so that expected sizes follow the seed
// data. An empty `album` counts them all; "21" counts just the tracks whose albumId is "21".
int ownTracks(const sandbox::Sandbox& service, const QString& owner, const QString& album = {}) {
    int n = 0;
    for (const sandbox::Track& track : service.catalogue())
        n += track.ownerId == owner && (album.isEmpty() || track.albumId == album);
    return n;
}

} // namespace

// Each test, and each data row of a test, runs between its own init() and cleanup(): it gets a new
// environment, a signed-in account and a new shell, while the sandbox object is shared and put
// back by reset(). Pages are driven through their handlers and list selections, and then both
// sides are checked: the page's state, and the requests that the sandbox or a relay recorded.
class PeoplePagesTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void friendsListedByFirstCharacter();
    void friendsGrouping_data();
    void friendsGrouping();
    void groupsListedInReplyOrder();
    void emptyAndFailedLists_data();
    void emptyAndFailedLists();
    void tapOpensAudioPage_data();
    void tapOpensAudioPage();

    void audioSources_data();
    void audioSources();
    void staleLoadDropped_data();
    void staleLoadDropped();
    void networkDown();
    void albumListAskedAgainAfterFailure();

    void backToListPageWithoutRequest_data();
    void backToListPageWithoutRequest();
    void backToWallWithoutRequest_data();
    void backToWallWithoutRequest();

private:
    // Usable between init() and cleanup() only, because m_shell is null outside them.
    platform::Frame& frame() { return m_shell->ContentFrame; }
    template <typename T>
    T* shown() const {
        // Null when the frame holds a page of another class. A base class matches too, so
        // shown<OwnerAudioPage>() finds the audio page of a friend as well as that of a group.
        return qobject_cast<T*>(m_shell->ContentFrame.Content());
    }
    // Opens the audio page of `kind` ("friend" or "group") for the sandbox's owner and
    // waits for its first load.
    OwnerAudioPage* openAudioPage(const QString& kind);
    // Runs the steps "source:N" (SourceList) and "album:N" (AlbumList); waits after
    // each one for the load it started, if any.
    void runSteps(OwnerAudioPage* page, const QStringList& steps, bool wait = true);
    // Sends the REST calls to `base` and leaves the rest of the sandbox's configuration as it is.
    // Call it before the navigation whose requests are to go there.
    void pointRestAt(const QString& base);

    // Held by pointer so that init() can make a new one for each test and cleanup() can end it at
    // a chosen moment, after the pages are gone.
    std::unique_ptr<test::TestEnvironment> m_environment;
    sandbox::Sandbox m_service;
    std::shared_ptr<MainPage> m_shell;
};

// The order counts: the environment comes first, then the sandbox's state and the account, and the
// shell last.
void PeoplePagesTest::init() {
    m_environment = std::make_unique<test::TestEnvironment>();
    m_service.reset();
    test::signInTo(m_service);
    platform::Window::Current().reset();
    // No re-sign-in dialog: it belongs to the shell's own tests.
    platform::ApplicationData::Current().LocalSettingsContainer().setBool(QStringLiteral("ReloadNotyfi"), true);
    // Made after the setting above is stored, so that the shell already finds it when it starts.
    m_shell = platform::Page::make<MainPage>();
}

// Takes down what init() built, in reverse: first the shell and the cached pages, then the
// account's static values, which would otherwise reach the next test, and the environment at the
// end.
void PeoplePagesTest::cleanup() {
    m_shell.reset();
    ListPage::DropAllCaches();
    platform::DialogHost::instance().dismissAll();
    // Loads still under way end here; their pages are gone and drop them.
    QTest::qWait(50);
    // Objects handed to deleteLater() are destroyed here, while the environment still stands, and
    // not in the middle of the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SDK::UserData::setAccessToken(std::nullopt);
    SDK::UserData::setUserId(std::nullopt);
    m_environment.reset();
}

void PeoplePagesTest::pointRestAt(const QString& base) {
    // A changed copy is made current; the sandbox's own configuration keeps its address. The
    // "/method/" added to the base is the part of the path that queriesOf() looks for.
    platform::Configuration config = m_service.configuration();
    config.restBase = base + QStringLiteral("/method/");
    platform::Configuration::SetCurrent(config);
}

OwnerAudioPage* PeoplePagesTest::openAudioPage(const QString& kind) {
    // The spy stands before the navigation, so that the load's end cannot be missed. Any `kind`
    // other than "friend" opens the group's page. The result is null if another page is shown or
    // the load does not end, so callers check it before use.
    test::NextLoadSpy load(frame());
    if (kind == QLatin1String("friend"))
        frame().Navigate<FriendAudioPage>(QVariant::fromValue(boris));
    else
        frame().Navigate<GroupAudioPage>(QVariant::fromValue(synthwave));
    auto* page = qobject_cast<OwnerAudioPage*>(frame().Content());
    if (!page || !load.finished())
        return nullptr;
    return page;
}

void PeoplePagesTest::runSteps(OwnerAudioPage* page, const QStringList& steps, bool wait) {
    for (const QString& step : steps) {
        // Both spies are made anew for each step and before the selection changes, because the
        // ring may be switched on inside setSelectedIndex() itself. They see this step's signals
        // and none of the earlier ones.
        QSignalSpy finished(page, &TrackListPage::loadFinished);
        QSignalSpy ring(&page->progressRing, &platform::ProgressRing::IsActiveChanged);
        // "album:1" gives index 1. A step that does not begin with "source" goes to the album
        // list.
        const int index = step.section(':', 1).toInt();
        if (step.startsWith(QLatin1String("source")))
            page->SourceList.setSelectedIndex(index);
        else
            page->AlbumList.setSelectedIndex(index);
        // A step that starts a load activates the ring.
        if (wait && !ring.isEmpty())
            QVERIFY2(finished.wait(5000), qPrintable(step));
    }
}

// --- Friends and groups ---

void PeoplePagesTest::friendsListedByFirstCharacter() {
    // The load starts within Navigate(), so the ring is already active on return; its end arrives
    // through the event loop, which the QTRY below keeps running.
    QVERIFY(frame().Navigate<FriendsPage>());
    auto* page = shown<FriendsPage>();
    QVERIFY(page);
    QCOMPARE(m_shell->TitlePage.Text(), QStringLiteral("ДРУЗЬЯ"));
    // The friends page and a friend's audio page both set 4 here, the groups page and a group's
    // audio page 5; the tap and cache tests check the same numbers.
    QCOMPARE(m_shell->ViewModel.Num(), 4);
    QVERIFY(page->progressRing.IsActive());
    QTRY_VERIFY(!page->progressRing.IsActive());

    // Clara (Latin C) before Борис (Б) before Дмитрий (Д): ordered by code unit.
    const auto& groups = page->FriendsListColl.Source();
    QCOMPARE(groups.size(), 3);
    QCOMPARE(groups.at(0).key, QStringLiteral("C"));
    QCOMPARE(groups.at(1).key, QStringLiteral("Б"));
    QCOMPARE(groups.at(2).key, QStringLiteral("Д"));
    // itemAt() counts friends across the group borders: index 1 is the single member of the second
    // group, not the second member of the first.
    QCOMPARE(page->FriendsListColl.itemAt(1)->name, QStringLiteral("Борис Орлов"));
    QCOMPARE(page->FriendsListColl.itemAt(0)->photo, m_service.baseUrl() + QStringLiteral("/photos/u202_200.png"));
    // The three friends have the indexes 0 to 2; one past the end gives null.
    QVERIFY(!page->FriendsListColl.itemAt(3));
    QVERIFY(page->navigationRoot);
    QVERIFY(!page->ProbablyViewInform.isVisible());
    QVERIFY(page->FriendsList.isVisible());
    QVERIFY(!page->MFriendsList.isVisible());
    QCOMPARE(queriesOf(m_service.requests(), QStringLiteral("friends.get")).size(), 1);
}

void PeoplePagesTest::friendsGrouping_data() {
    QTest::addColumn<QStringList>("names");
    // Each group as "key:name|name".
    QTest::addColumn<QStringList>("groups");

    // The expected order is that of the code units: Latin A is U+0041, Ё U+0401, А U+0410, Б
    // U+0411 and small а U+0430. Ё therefore stands before А, and small а forms a group of its own
    // after the capitals.
    QTest::newRow("by code unit, no folding")
        << QStringList{"Борис Петров", "Anna Smith", "Ёжик Туманов", "анна Ли", "Алексей Новиков"}
        << QStringList{"A:Anna Smith", "Ё:Ёжик Туманов", "А:Алексей Новиков", "Б:Борис Петров", "а:анна Ли"};
    // The groups are sorted but their members are not: Борис stays before Белла, as in the input.
    QTest::newRow("reply order within a group")
        << QStringList{"Борис Б", "Белла А", "Вера В", "Богдан В"}
        << QStringList{"Б:Борис Б|Белла А|Богдан В", "В:Вера В"};
    // The name begins with a space, and that space (U+0020) becomes the key, which sorts before
    // Latin A (U+0041).
    QTest::newRow("empty first name comes first")
        << QStringList{"Anna Smith", " Петров"} << QStringList{" : Петров", "A:Anna Smith"};
}

// Calls the grouping function directly, without a page or a request. Each group is flattened to
// "key:name|name", so that one comparison covers the keys, the order of the groups and the order
// of the members.
void PeoplePagesTest::friendsGrouping() {
    QFETCH(QStringList, names);
    QFETCH(QStringList, groups);
    SDK::XmlExtractHelper::FriendList friends;
    // All records share one id and one photo, since the name alone is to decide the group.
    for (const QString& name : names)
        friends.append({QStringLiteral("1"), name, QStringLiteral("p")});
    QStringList shown;
    for (const auto& group : FriendsGroupedView::GroupByFirstCharacter(friends)) {
        QStringList members;
        for (const Friends& member : group.friends)
            members.append(*member.name);
        shown.append(group.key + ':' + members.join('|'));
    }
    QCOMPARE(shown, groups);
}

void PeoplePagesTest::groupsListedInReplyOrder() {
    QVERIFY(frame().Navigate<GroupsPage>());
    auto* page = shown<GroupsPage>();
    QVERIFY(page);
    QCOMPARE(m_shell->TitlePage.Text(), QStringLiteral("ГРУППЫ"));
    QCOMPARE(m_shell->ViewModel.Num(), 5);
    QTRY_VERIFY(!page->progressRing.IsActive());

    QStringList names;
    for (const Groups& group : page->groupsCollection.items())
        names.append(*group.name);
    // Not a sorted order: by code unit "Lo-fi Study" would come first and "Кино и музыка" last.
    QCOMPARE(names, (QStringList{"Synthwave Daily", "Кино и музыка", "Lo-fi Study"}));
    QCOMPARE(page->groupsCollection.items().at(0).gid, QStringLiteral("-301"));
    // The list is bound to the page's own collection object, which is compared by address;
    // MGroupsList stays without a source.
    QCOMPARE(page->GroupsList.ItemsSource().value<QObject*>(), &page->groupsCollection);
    QVERIFY(!page->MGroupsList.ItemsSource().isValid());
    QVERIFY(!page->ProbablyViewInform.isVisible());
}

void PeoplePagesTest::emptyAndFailedLists_data() {
    QTest::addColumn<bool>("groups");
    // "down": nothing answers; "token": the service refuses the token (an error
    // document); otherwise the body of the reply.
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("text");

    const QByteArray empty = "<?xml version=\"1.0\" encoding=\"utf-8\"?><response list=\"true\"></response>";
    // The tags are left open, so that the text cannot be parsed as XML. It is sent with status
    // 200, which leaves the body as the one cause of the error.
    const QByteArray html = "<html><body>Bad gateway";
    const QString loadError = QStringLiteral("Произошла ошибка загрузки данных. Проверьте подключение к интернету.");
    QTest::newRow("friends, no answer") << false << QByteArray("down") << loadError;
    QTest::newRow("friends, not XML") << false << html << loadError;
    QTest::newRow("friends, none") << false << empty << QStringLiteral("У вас нет друзей.");
    // The two pages differ on an error document: the friends page reports an empty list, the
    // groups page a failed load (see "groups, refused").
    QTest::newRow("friends, refused") << false << QByteArray("token") << QStringLiteral("У вас нет друзей.");
    QTest::newRow("groups, no answer") << true << QByteArray("down") << loadError;
    QTest::newRow("groups, not XML") << true << html << loadError;
    QTest::newRow("groups, none") << true << empty << QStringLiteral("Вы не состоите ни в одой из групп.");
    QTest::newRow("groups, refused") << true << QByteArray("token") << loadError;
}

// Each row ends with a visible text in place of the list. The tap on index 0 that follows checks
// that the click handlers accept an index that has no record and open nothing.
void PeoplePagesTest::emptyAndFailedLists() {
    QFETCH(bool, groups);
    QFETCH(QByteArray, reply);
    QFETCH(QString, text);

    test::TestHttpServer server;
    if (reply == "down")
        pointRestAt(QStringLiteral("http://127.0.0.1:1"));
    else if (reply == "token")
        SDK::UserData::setAccessToken(QStringLiteral("expired"));
    else {
        // The remaining rows carry the body itself. For "token" the REST base stays at the
        // sandbox, since the refusal has to come from there.
        server.setReply({200, reply});
        pointRestAt(server.baseUrl());
    }

    // What both pages have in common, the ring and the text, is read through the base class; the
    // casts below depend on the `groups` flag having chosen the class.
    ListPage* page = nullptr;
    if (groups) {
        frame().Navigate<GroupsPage>();
        page = shown<GroupsPage>();
    } else {
        frame().Navigate<FriendsPage>();
        page = shown<FriendsPage>();
    }
    QVERIFY(page);
    QTRY_VERIFY(!page->progressRing.IsActive());
    QVERIFY(page->ProbablyViewInform.isVisible());
    QCOMPARE(page->ProbablyText.Text(), text);

    // Nothing to tap: the page stays.
    if (auto* friendsPage = qobject_cast<FriendsPage*>(page)) {
        QVERIFY(!friendsPage->navigationRoot);
        // An empty or refused reply leaves a list that is present but without entries, a failed
        // load leaves no list at all. The text tells which of the two the row expects.
        QCOMPARE(friendsPage->_friends.has_value(), text == QStringLiteral("У вас нет друзей."));
        friendsPage->FriendsList_ItemClick(0);
    } else {
        QCOMPARE(static_cast<GroupsPage*>(page)->groupsCollection.rowCount(), 0);
        static_cast<GroupsPage*>(page)->GroupsList_ItemClick(0);
    }
    QCOMPARE(frame().Content(), page);
}

void PeoplePagesTest::tapOpensAudioPage_data() {
    QTest::addColumn<bool>("groups");
    // The position in the list as shown, not in the reply: friend 0 is Clara, because Latin C
    // sorts before the Cyrillic names. Groups keep the reply's order, so 1 is the second one sent.
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("menu");

    QTest::newRow("friend") << false << 0 << "202" << "CLARA WEISS" << 4;
    QTest::newRow("friend, cyrillic") << false << 2 << "203" << "ДМИТРИЙ ЛЕБЕДЕВ" << 4;
    QTest::newRow("group") << true << 1 << "-302" << "КИНО И МУЗЫКА" << 5;
}

// Follows a tap from the list to the audio page: the tapped record travels as navParam, its name
// in capitals becomes the title, and its id becomes the `owner_id` of both requests.
void PeoplePagesTest::tapOpensAudioPage() {
    QFETCH(bool, groups);
    QFETCH(int, index);
    QFETCH(QString, owner);
    QFETCH(QString, title);
    QFETCH(int, menu);

    test::NextLoadSpy load(frame());
    if (groups) {
        frame().Navigate<GroupsPage>();
        auto* page = shown<GroupsPage>();
        QTRY_VERIFY(!page->progressRing.IsActive());
        page->GroupsList_ItemClick(index);
        QVERIFY(shown<GroupAudioPage>());
        QCOMPARE(shown<GroupAudioPage>()->navParam.value<Groups>().gid, owner);
    } else {
        frame().Navigate<FriendsPage>();
        auto* page = shown<FriendsPage>();
        QTRY_VERIFY(!page->progressRing.IsActive());
        page->FriendsList_ItemClick(index);
        QVERIFY(shown<FriendAudioPage>());
        QCOMPARE(shown<FriendAudioPage>()->navParam.value<Friends>().uid, owner);
    }
    QCOMPARE(m_shell->TitlePage.Text(), title);
    QCOMPARE(m_shell->ViewModel.Num(), menu);

    auto* audioPage = shown<OwnerAudioPage>();
    QVERIFY(load.finished());
    QCOMPARE(audioPage->MyAudioList().AudioList.count(), ownTracks(m_service, owner));
    const auto albums = queriesOf(m_service.requests(), QStringLiteral("audio.getAlbums"));
    const auto tracks = queriesOf(m_service.requests(), QStringLiteral("audio.get"));
    // Opening the page costs exactly one album request and one track request. The track request
    // has no `album_id`, as the first load shows the recordings whole.
    QCOMPARE(albums.size(), 1);
    QCOMPARE(albums.at(0).queryItemValue("owner_id"), owner);
    QCOMPARE(tracks.size(), 1);
    QCOMPARE(tracks.at(0).queryItemValue("owner_id"), owner);
    QVERIFY(!tracks.at(0).hasQueryItem("album_id"));
}

// --- Audio pages ---

void PeoplePagesTest::audioSources_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("method"); // of the last track request
    QTest::addColumn<QString>("album");  // its album_id; empty for none
    QTest::addColumn<bool>("grouped");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("loads"); // track requests after the first load

    // Friend and group run the same rows, since both pages share OwnerAudioPage; just the album's
    // id and title differ.
    for (const QString kind : {"friend", "group"}) {
        const QString album = kind == "friend" ? "21" : "31";
        const QString albumTitle = kind == "friend" ? "Space" : "Best of 2026";
        const QByteArray k = kind.toUtf8() + ", ";
        QTest::newRow(k + "recordings") << kind << QStringList{} << "audio.get" << "" << false << "аудиозаписи, все" << 0;
        QTest::newRow(k + "album") << kind << QStringList{"album:1"} << "audio.get" << album << false
                                   << "аудиозаписи, " + albumTitle << 1;
        QTest::newRow(k + "все after album")
            << kind << QStringList{"album:1", "album:0"} << "audio.get" << "" << false << "аудиозаписи, все" << 2;
        QTest::newRow(k + "wall") << kind << QStringList{"source:1"} << "wall.get" << "" << true << "стена" << 1;
        // An album chosen while the wall is shown loads nothing; the recordings then
        // come with that album.
        QTest::newRow(k + "album while wall")
            << kind << QStringList{"source:1", "album:1"} << "wall.get" << "" << true << "стена" << 1;
        QTest::newRow(k + "album chosen on the wall, back to recordings")
            << kind << QStringList{"source:1", "album:1", "source:0"} << "audio.get" << album << false
            << "аудиозаписи, " + albumTitle << 2;
    }
}

void PeoplePagesTest::audioSources() {
    QFETCH(QString, kind);
    QFETCH(QStringList, steps);
    QFETCH(QString, method);
    QFETCH(QString, album);
    QFETCH(bool, grouped);
    QFETCH(QString, button);
    QFETCH(int, loads);

    const QString owner = kind == "friend" ? *boris.uid : *synthwave.gid;
    OwnerAudioPage* page = openAudioPage(kind);
    QVERIFY(page);
    QCOMPARE(page->AlbumList.SelectedIndex(), 0);
    // Drops the requests of the first load, so that `loads` and the check on the album list
    // concern the steps alone.
    m_service.clearRequests();
    runSteps(page, steps);

    const auto requests = m_service.requests();
    const auto audio = queriesOf(requests, QStringLiteral("audio.get"));
    const auto wall = queriesOf(requests, QStringLiteral("wall.get"));
    QCOMPARE(audio.size() + wall.size(), loads);
    // The album list came with the first load and is not asked again.
    QVERIFY(queriesOf(requests, QStringLiteral("audio.getAlbums")).isEmpty());
    // Without steps there is no request, and last() on an empty list is not allowed.
    if (loads > 0) {
        const QUrlQuery last = method == "wall.get" ? wall.last() : audio.last();
        QCOMPARE(last.queryItemValue("owner_id"), owner);
        // queryItemValue() gives an empty string for an item that is absent, so rows with an empty
        // `album` expect a request without an album.
        QCOMPARE(last.queryItemValue("album_id"), album);
    }

    SubListView& list = page->MyAudioList().AudioList;
    QCOMPARE(list.isGrouped(), grouped);
    QCOMPARE(page->IsGroupedList(), grouped);
    // The album list can be used just while the recordings are shown; a grouped list means the
    // wall.
    QCOMPARE(page->AlbumList.IsEnabled(), !grouped);
    QCOMPARE(page->SourceButton.Text(), button);
    QVERIFY(!page->progressRing.IsActive());
    QVERIFY(!page->ProbablyViewInform.isVisible());
    // The wall's 3 tracks are a fixed number, because ownTracks() counts by owner and album and
    // knows nothing of posts.
    const int expected = grouped ? 3 : ownTracks(m_service, owner, album);
    QCOMPARE(list.count(), expected);
    QCOMPARE(page->ShuffleText.Text(), QStringLiteral("В случайном порядке (%1)").arg(expected));
    if (grouped) {
        // Grouped by post: the tracks of one post stand together.
        QVERIFY(!list.itemAt(0)->post->isEmpty());
        QCOMPARE(list.itemAt(0)->post, list.itemAt(1)->post);
        // Of the three tracks the first two belong to one post and the third to another, which
        // shows that the border between posts is kept.
        QCOMPARE_NE(list.itemAt(1)->post, list.itemAt(2)->post);
    }
}

void PeoplePagesTest::staleLoadDropped_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("before"); // waited for
    QTest::addColumn<QStringList>("quick");  // the first slow, the second once it is fetching
    // Looked for in the path and query together, so it can name a method or a query item.
    // "audio.get" would match "audio.getAlbums" too, but the album list has arrived with the first
    // load and is not asked for again.
    QTest::addColumn<QString>("slow");       // what the slow request asks for
    QTest::addColumn<bool>("grouped");
    QTest::addColumn<QString>("album");
    QTest::addColumn<QString>("button");

    QTest::newRow("wall ends after the recordings")
        << "friend" << QStringList{} << QStringList{"source:1", "source:0"} << "wall.get" << false << ""
        << "аудиозаписи, все";
    QTest::newRow("album ends after все")
        << "group" << QStringList{} << QStringList{"album:1", "album:0"} << "album_id" << false << ""
        << "аудиозаписи, все";
    QTest::newRow("recordings end after the wall")
        << "friend" << QStringList{"source:1"} << QStringList{"source:0", "source:1"} << "audio.get" << true << ""
        << "стена";
}

// Starts two loads so that the older one ends last, and checks that the page shows the newer one's
// result in its list, count, button and ring.
void PeoplePagesTest::staleLoadDropped() {
    QFETCH(QString, kind);
    QFETCH(QStringList, before);
    QFETCH(QStringList, quick);
    QFETCH(QString, slow);
    QFETCH(bool, grouped);
    QFETCH(QString, album);
    QFETCH(QString, button);

    // The sandbox behind a relay that holds back the slow request, so that the older
    // load ends last.
    std::atomic<bool> holdBack{false};
    // Counts the requests held back, which tells the test when the slow one has reached the relay.
    // Both atomics are declared before the relay, whose handler refers to them, and so outlive it.
    std::atomic<int> heldBack{0};
    test::TestHttpServer relay;
    const QString upstream = m_service.baseUrl();
    relay.setHandler([&holdBack, &heldBack, upstream, slow](const test::RecordedRequest& request) {
        if (holdBack && (request.path + '?' + request.rawQuery).contains(slow.toUtf8())) {
            ++heldBack;
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        // Everything is passed on to the sandbox, the slow request after its delay. If the sandbox
        // gives no body, the page receives an empty one with status 200.
        const auto body = platform::HttpClient::Get(upstream + request.path + '?' + request.rawQuery);
        return test::ScriptedReply{200, body.value_or(QString()).toUtf8()};
    });
    pointRestAt(relay.baseUrl());

    OwnerAudioPage* page = openAudioPage(kind);
    QVERIFY(page);
    runSteps(page, before);
    // Set only now, so that the first load and the `before` steps pass without delay and are not
    // counted.
    holdBack = true;
    QSignalSpy finished(page, &TrackListPage::loadFinished);
    runSteps(page, {quick.at(0)}, false);
    // The second step has to wait for this. Started earlier, it could overtake the first before
    // its request was sent, and no late reply would be left to drop.
    QTRY_COMPARE(heldBack.load(), 1);
    runSteps(page, {quick.at(1)}, false);
    // A dropped load reports its end as well, so two signals are due. The limit of 5 seconds
    // leaves ample room for the 500 ms delay.
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 5000);
    // The newer load ended first and was shown; the older one, ending last, was dropped.
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    // The signal's first argument tells whether the load's result was shown; false marks the
    // dropped one.
    QCOMPARE(finished.at(1).at(0).toBool(), false);

    const QString owner = kind == "friend" ? *boris.uid : *synthwave.gid;
    SubListView& list = page->MyAudioList().AudioList;
    QCOMPARE(list.isGrouped(), grouped);
    QCOMPARE(list.count(), grouped ? 3 : ownTracks(m_service, owner, album));
    QCOMPARE(page->ShuffleText.Text(), QStringLiteral("В случайном порядке (%1)").arg(list.count()));
    QCOMPARE(page->SourceButton.Text(), button);
    QVERIFY(!page->progressRing.IsActive());
}

// With nothing answering, the first load and every later switch of source must end in the error
// text, with the ring off and the page still usable.
void PeoplePagesTest::networkDown() {
    pointRestAt(QStringLiteral("http://127.0.0.1:1"));
    test::NextLoadSpy load(frame());
    frame().Navigate<FriendAudioPage>(QVariant::fromValue(boris));
    auto* page = shown<FriendAudioPage>();
    QVERIFY(load.finished());
    QSignalSpy finished(page, &TrackListPage::loadFinished);
    QCOMPARE(page->ProbablyText.Text(), QStringLiteral("Упс... Что-то пошло не так!"));
    QVERIFY(page->ProbablyViewInform.isVisible());
    QVERIFY(!page->progressRing.IsActive());
    QCOMPARE(page->ShuffleText.Text(), QStringLiteral("В случайном порядке (0)"));
    // A failed load begins the header too.
    QCOMPARE(page->HeaderStoryboard.GetCurrentState(), platform::ClockState::Active);
    // The album request failed along with the tracks, so the album list was given no entries.
    QVERIFY(!page->AlbumList.ItemsSource().isValid());

    // One load per switch, each ending in the error text; without an album record the
    // recordings are asked for whole.
    const QStringList steps{"source:1", "source:0", "source:1", "source:0"};
    for (const QString& step : steps) {
        // Cleared before each step, so that a count of 1 means this switch started one load and
        // not two. runSteps() waits for the end with a spy of its own.
        finished.clear();
        runSteps(page, {step});
        QCOMPARE(finished.size(), 1);
        QCOMPARE(page->ProbablyText.Text(), QStringLiteral("Упс... Что-то пошло не так!"));
    }
    QCOMPARE(page->SourceButton.Text(), QStringLiteral("аудиозаписи, все"));
    QCOMPARE(page->source, audioSource::audio);
}

// A missing album list must not spoil the tracks, and is asked for again with later loads until it
// arrives. Opening the page and the two steps make three loads and three album requests, of which
// the third succeeds.
void PeoplePagesTest::albumListAskedAgainAfterFailure() {
    // The first two album requests get a reply that is no XML.
    std::atomic<int> albumRequests{0};
    test::TestHttpServer relay;
    const QString upstream = m_service.baseUrl();
    relay.setHandler([&albumRequests, upstream](const test::RecordedRequest& request) {
        // The path is tested first, so the counter moves for album requests alone. It is read
        // before it is raised: the values 0 and 1 get the broken reply, 2 goes through to the
        // sandbox.
        if (request.path.endsWith("audio.getAlbums.xml") && albumRequests++ < 2)
            return test::ScriptedReply{200, "not xml"};
        const auto body = platform::HttpClient::Get(upstream + request.path + '?' + request.rawQuery);
        return test::ScriptedReply{200, body.value_or(QString()).toUtf8()};
    });
    pointRestAt(relay.baseUrl());

    OwnerAudioPage* page = openAudioPage("friend");
    QVERIFY(page);
    QVERIFY(!page->Albums());
    QCOMPARE(page->MyAudioList().AudioList.count(), ownTracks(m_service, *boris.uid));
    runSteps(page, {"source:1", "source:0"});

    QCOMPARE(albumRequests.load(), 3);
    QVERIFY(page->Albums());
    // The entry for the whole list stands first, so an album's index here is one more than its
    // place in the reply; "album:1" below is the first album, "Space".
    QCOMPARE(page->AlbumList.ItemsSource().toStringList(), (QStringList{"все", "Space"}));
    QCOMPARE(page->AlbumList.SelectedIndex(), 0);
    // No album stood in the list when the recordings were chosen: the whole list.
    QCOMPARE(page->SourceButton.Text(), QStringLiteral("аудиозаписи, все"));
    const auto audio = queriesOf(relay.requests(), QStringLiteral("audio.get"));
    QVERIFY(!audio.last().hasQueryItem("album_id"));
    QCOMPARE(page->MyAudioList().AudioList.count(), ownTracks(m_service, *boris.uid));
    // The album list works from now on.
    runSteps(page, {"album:1"});
    QCOMPARE(queriesOf(relay.requests(), QStringLiteral("audio.get")).last().queryItemValue("album_id"),
             QStringLiteral("21"));
}

// --- Page cache ---

void PeoplePagesTest::backToListPageWithoutRequest_data() {
    QTest::addColumn<bool>("groups");
    QTest::newRow("friends") << false;
    QTest::newRow("groups") << true;
}

// Goes from a list page to an audio page and back, then forward and back once more, and expects
// the same records each time without a single request.
void PeoplePagesTest::backToListPageWithoutRequest() {
    QFETCH(bool, groups);
    ListPage* left = nullptr;
    test::NextLoadSpy load(frame());
    if (groups) {
        frame().Navigate<GroupsPage>();
        auto* page = shown<GroupsPage>();
        QTRY_VERIFY(!page->progressRing.IsActive());
        page->GroupsList_ItemClick(0);
        left = page;
    } else {
        frame().Navigate<FriendsPage>();
        auto* page = shown<FriendsPage>();
        QTRY_VERIFY(!page->progressRing.IsActive());
        page->FriendsList_ItemClick(1);
        left = page;
    }
    auto* audioPage = shown<OwnerAudioPage>();
    QVERIFY(audioPage);
    // The audio page's load has to end before the requests are cleared, or a late one would be
    // counted against the way back.
    QVERIFY(load.finished());
    m_service.clearRequests();

    frame().GoBack();
    // Going back puts a new page object in the frame, which displays the cached instance. The
    // instance is therefore compared through displayedPage(), not through Content().
    QVERIFY(frame().Content() != left);
    QCOMPARE(frame().Content()->displayedPage(), left);
    QCOMPARE(m_shell->TitlePage.Text(), groups ? QStringLiteral("ГРУППЫ") : QStringLiteral("ДРУЗЬЯ"));
    QCOMPARE(m_shell->ViewModel.Num(), groups ? 5 : 4);
    // Gives a request that should not be made the time to reach the sandbox, so that the check for
    // none means something.
    QTest::qWait(100);
    QVERIFY(m_service.requests().empty());
    if (groups)
        QCOMPARE(static_cast<GroupsPage*>(left)->groupsCollection.rowCount(), 3);
    else
        QVERIFY(static_cast<FriendsPage*>(left)->navigationRoot);

    // The restored instance is cached again when it is left forward.
    frame().Navigate(elsewhere);
    QVERIFY(frame().CanGoBack());
    frame().GoBack();
    QTest::qWait(100);
    QVERIFY(m_service.requests().empty());
}

void PeoplePagesTest::backToWallWithoutRequest_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("title");
    QTest::newRow("friend") << "friend" << "БОРИС ОРЛОВ";
    QTest::newRow("group") << "group" << "SYNTHWAVE DAILY";
}

// The wall is not the source a new page begins with, so finding it again shows that the old
// instance came back and was not loaded afresh.
void PeoplePagesTest::backToWallWithoutRequest() {
    QFETCH(QString, kind);
    QFETCH(QString, title);
    OwnerAudioPage* page = openAudioPage(kind);
    QVERIFY(page);
    runSteps(page, {"source:1"});
    // Copied before the page is left, for comparison with the list after the return.
    const AudioTrackList shownBefore = page->MyAudioList().AudioList.Items();

    frame().Navigate(elsewhere);
    m_service.clearRequests();
    // Watches the old instance, which the cache keeps alive while another page is shown; its
    // signal marks the moment from which the state can be checked.
    QSignalSpy restored(page, &TrackListPage::restored);
    frame().GoBack();
    QTRY_COMPARE(restored.size(), 1);
    QCOMPARE(frame().Content()->displayedPage(), page);
    QCOMPARE(m_shell->TitlePage.Text(), title);
    QVERIFY(m_service.requests().empty());
    // The restored page keeps its wall, its source and its button; it prepares its
    // records with the newest page's list helper.
    QVERIFY(page->MyAudioList().AudioList.isGrouped());
    QCOMPARE(page->MyAudioList().AudioList.Items(), shownBefore);
    QCOMPARE(page->source, audioSource::wall);
    QCOMPARE(page->SourceButton.Text(), QStringLiteral("стена"));
    QVERIFY(page->audioList == static_cast<OwnerAudioPage*>(frame().Content())->audioList);
}

QTEST_MAIN(PeoplePagesTest)
#include "tst_people_pages.moc"
