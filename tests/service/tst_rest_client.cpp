/*
 * Checks the requests GetXmlDataHelper sends and how it reads the replies, using a local HTTP
 * server in place of the real services. Before each test the configuration is pointed at that
 * server, a plain successful reply is set, and the token and user id get known values. A test then
 * makes a call and compares the result and the recorded request. The last two tests point the
 * configuration elsewhere, to show that a failed connection or a server that never answers ends in
 * an absent or false result.
 */
#include "TestHttpServer.h"
#include "platform/Configuration.h"
#include "platform/HttpClient.h"
#include "service/GetXmlDataHelper.h"
#include "service/UserData.h"

#include <QTcpServer>
#include <QtConcurrent>
#include <QtTest>
#include <functional>

using namespace SDK;
using platform::OptionalText;

// Lets a QVariant carry the call, so a data row can hold the function to run next to the request
// it should produce.
Q_DECLARE_METATYPE(std::function<OptionalText()>)

class RestClientTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void requestLine_data();
    void requestLine();
    void searchTextArrivesAsOneValue();
    void tokenReadAtTheMomentOfTheCall();
    void addRestoresOwnAndAddsOthers_data();
    void addRestoresOwnAndAddsOthers();
    void deleteJudgesTheReply_data();
    void deleteJudgesTheReply();
    void noNetwork();
    void silentServerEndsInAbsent();

private:
    void pointAt(const QString& base);
    std::unique_ptr<test::TestHttpServer> m_server;
};

// Replaces the whole current configuration. Both addresses end in a slash because method names are
// appended to them: "/method/" and "users.get.xml" give the path "/method/users.get.xml".
void RestClientTest::pointAt(const QString& base) {
    platform::Configuration config;
    config.restBase = base + "/method/";
    config.lastFmService = base + "/2.0/";
    config.lastFmApiKey = "k3y";
    platform::Configuration::SetCurrent(config);
}

void RestClientTest::initTestCase() {
    m_server = std::make_unique<test::TestHttpServer>();
}

// Qt Test runs this before each test function and again before each data row. It undoes what
// earlier tests changed, such as the address, the token and the reply, and empties the request log
// so that counts start at zero.
void RestClientTest::init() {
    pointAt(m_server->baseUrl());
    m_server->clearRequests();
    m_server->setReply({200, "<response>1</response>"});
    UserData::setAccessToken(QString("T0K"));
    UserData::setUserId(QString("100"));
}

// The expected queries are full raw strings, so the order of the parameters and their escaping are
// checked as well as their values. The 100 and T0K in them come from init.
void RestClientTest::requestLine_data() {
    using Call = std::function<OptionalText()>;
    QTest::addColumn<Call>("call");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("query");
    QTest::newRow("user info") << Call(GetXmlDataHelper::GetUserInfo)
                               << QByteArray("/method/users.get.xml")
                               << QByteArray("user_ids=100&fields=photo_100&access_token=T0K");
    QTest::newRow("audio, no album")
        << Call([] { return GetXmlDataHelper::GetAudioContent("-5", std::nullopt); })
        << QByteArray("/method/audio.get.xml")
        << QByteArray("owner_id=-5&need_user=1&access_token=T0K");
    // An empty album differs from an absent one: empty sends "album_id=" with no value, while the
    // row above leaves the parameter out.
    QTest::newRow("audio, empty album")
        << Call([] { return GetXmlDataHelper::GetAudioContent("100", QString("")); })
        << QByteArray("/method/audio.get.xml")
        << QByteArray("owner_id=100&need_user=1&album_id=&access_token=T0K");
    QTest::newRow("audio, album") << Call([] {
        return GetXmlDataHelper::GetAudioContent("100", QString("77"));
    }) << QByteArray("/method/audio.get.xml")
                                  << QByteArray(
                                         "owner_id=100&need_user=1&album_id=77&access_token=T0K");
    QTest::newRow("friends")
        << Call(GetXmlDataHelper::GetFriendsContent) << QByteArray("/method/friends.get.xml")
        << QByteArray("owner_id=100&order=hints&fields=nickname,domain,photo_200&access_token=T0K");
    QTest::newRow("groups") << Call(GetXmlDataHelper::GetGroupsContent)
                            << QByteArray("/method/groups.get.xml")
                            << QByteArray(
                                   "owner_id=100&extended=1&fields=photo_200&access_token=T0K");
    QTest::newRow("marks") << Call(GetXmlDataHelper::GetMarksPostContent)
                           << QByteArray("/method/fave.getPosts.xml")
                           << QByteArray("extended=1&access_token=T0K");
    QTest::newRow("wall") << Call([] { return GetXmlDataHelper::GetWallPostContent("-9"); })
                          << QByteArray("/method/wall.get.xml")
                          << QByteArray("owner_id=-9&count=100&extended=1&access_token=T0K");
    QTest::newRow("news") << Call(GetXmlDataHelper::GetNewsPostContent)
                          << QByteArray("/method/newsfeed.get.xml")
                          << QByteArray("filters=post&count=100&access_token=T0K");
    QTest::newRow("recommended") << Call(GetXmlDataHelper::GetRecomendedAudioContent)
                                 << QByteArray("/method/audio.getRecommendations.xml")
                                 << QByteArray("count=300&access_token=T0K");
    QTest::newRow("popular") << Call(GetXmlDataHelper::GetPopularAudioContent)
                             << QByteArray("/method/audio.getPopular.xml")
                             << QByteArray("count=300&access_token=T0K");
    QTest::newRow("albums") << Call([] { return GetXmlDataHelper::GetAlbomID("100"); })
                            << QByteArray("/method/audio.getAlbums.xml")
                            << QByteArray("owner_id=100&count=100&access_token=T0K");
    // This call goes to the other service, so it carries api_key instead of the access token. The
    // slash in the name becomes %2F, and the first argument does not appear in the query.
    QTest::newRow("artist page")
        << Call([] { return GetXmlDataHelper::GetAudioPage("t", "AC/DC"); }) << QByteArray("/2.0/")
        << QByteArray("method=artist.search&artist=AC%2FDC&limit=1&api_key=k3y");
}

void RestClientTest::requestLine() {
    QFETCH(std::function<OptionalText()>, call);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, query);
    // The reply body must come back unchanged, with no parsing on the way.
    QCOMPARE(call(), OptionalText("<response>1</response>"));
    const auto request = m_server->lastRequest();
    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.path, path);
    QCOMPARE(request.rawQuery, query);
}

void RestClientTest::searchTextArrivesAsOneValue() {
    GetXmlDataHelper::GetSearchContent("AC&DC #1 +=Ёлка");
    // Left as they are, "&" would end the value, "#" would cut off the rest of the query and "+"
    // could be read as a space. Each is sent as its escape, and letters outside ASCII as their
    // UTF-8 bytes, so "Ё" becomes %D0%81.
    QCOMPARE(m_server->lastRequest().rawQuery,
             QByteArray("q=AC%26DC%20%231%20%2B%3D%D0%81%D0%BB%D0%BA%D0%B0"
                        "&auto_complete=1&count=300&access_token=T0K"));
}

void RestClientTest::tokenReadAtTheMomentOfTheCall() {
    GetXmlDataHelper::GetPopularAudioContent();
    UserData::setAccessToken(QString("new&token"));
    GetXmlDataHelper::GetPopularAudioContent();
    const auto requests = m_server->requests();
    QCOMPARE(requests.size(), size_t(2));
    // The first request keeps the old token and the second has the new one, so no token is cached
    // between calls. The "&" inside the new one must be escaped too, or it would start another
    // parameter.
    QVERIFY(requests[0].rawQuery.endsWith("access_token=T0K"));
    QVERIFY(requests[1].rawQuery.endsWith("access_token=new%26token"));
}

// The user id set in init is 100, so an owner of 100 means the user's own track, which is
// restored, and -5 means someone else's, which is added. Restoring takes its result from the aid
// element, adding from the text of the response.
void RestClientTest::addRestoresOwnAndAddsOthers_data() {
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<OptionalText>("result");
    QTest::newRow("own track restored")
        << "100" << QByteArray("<response><audio><aid>55</aid></audio></response>")
        << QByteArray("/method/audio.restore.xml") << OptionalText("55");
    // The first audio element is empty, so the search for an aid has to go on to the next one.
    QTest::newRow("restore, aid in a later audio")
        << "100" << QByteArray("<response><audio/><audio><aid>56</aid></audio></response>")
        << QByteArray("/method/audio.restore.xml") << OptionalText("56");
    QTest::newRow("other's track added")
        << "-5" << QByteArray("<response>901</response>") << QByteArray("/method/audio.add.xml")
        << OptionalText("901");
    // An error document is well-formed XML, yet it must give an absent result and not the text
    // "5".
    QTest::newRow("error reply") << "-5" << QByteArray("<error><error_code>5</error_code></error>")
                                 << QByteArray("/method/audio.add.xml") << OptionalText();
    QTest::newRow("restore without aid")
        << "100" << QByteArray("<response><audio/></response>")
        << QByteArray("/method/audio.restore.xml") << OptionalText();
    QTest::newRow("not xml") << "-5" << QByteArray("<<<") << QByteArray("/method/audio.add.xml")
                             << OptionalText();
    // The comment splits the text into "12" and "34". Reading just the first piece would return a
    // wrong id, so the pieces are joined into "1234".
    QTest::newRow("add: text split by a comment")
        << "-5" << QByteArray("<response>12<!--c-->34</response>")
        << QByteArray("/method/audio.add.xml") << OptionalText("1234");
    QTest::newRow("add: text inside an element")
        << "-5" << QByteArray("<response><x>5</x></response>")
        << QByteArray("/method/audio.add.xml") << OptionalText("5");
    // Plain text "5" and the CDATA section "6" together make up the aid, "56".
    QTest::newRow("restore: aid split by CDATA")
        << "100" << QByteArray("<response><audio><aid>5<![CDATA[6]]></aid></audio></response>")
        << QByteArray("/method/audio.restore.xml") << OptionalText("56");
    // XML predefines five entities and nbsp is not among them, so this reply is not well-formed
    // and gives no result.
    QTest::newRow("add: undeclared entity")
        << "-5" << QByteArray("<response>&nbsp;</response>") << QByteArray("/method/audio.add.xml")
        << OptionalText();
}

void RestClientTest::addRestoresOwnAndAddsOthers() {
    QFETCH(QString, owner);
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, path);
    QFETCH(OptionalText, result);
    m_server->setReply({200, reply});
    QCOMPARE(GetXmlDataHelper::AddAudio("12", owner), result);
    QCOMPARE(m_server->lastRequest().path, path);
    // The query is the same for both methods, and a negative owner keeps its minus sign. Just the
    // path tells restoring from adding.
    QCOMPARE(m_server->lastRequest().rawQuery,
             "audio_id=12&owner_id=" + owner.toUtf8() + "&access_token=T0K");
}

// Deletion counts as done when the body is one well-formed document with a response root. Each of
// the other rows breaks one of these conditions.
void RestClientTest::deleteJudgesTheReply_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("response") << QByteArray("<?xml version=\"1.0\"?><response>1</response>")
                              << true;
    QTest::newRow("error document")
        << QByteArray("<error><error_msg>no</error_msg></error>") << false;
    QTest::newRow("not xml") << QByteArray("oops") << false;
    // The root element closes properly, but text after it makes the document malformed. The reader
    // therefore has to go on to the end of the input before it reports success.
    QTest::newRow("text after the document") << QByteArray("<response>1</response>junk") << false;
    QTest::newRow("two documents")
        << QByteArray("<response>1</response><response>1</response>") << false;
    // XML allows an attribute name once per tag, so this is malformed even though the root is a
    // response.
    QTest::newRow("repeated attribute")
        << QByteArray("<response a='1' a='2'>1</response>") << false;
}

void RestClientTest::deleteJudgesTheReply() {
    QFETCH(QByteArray, reply);
    QFETCH(bool, deleted);
    // The status is 200 in every row, so the verdict can come from the body alone.
    m_server->setReply({200, reply});
    QCOMPARE(GetXmlDataHelper::DeleteAudio("12", "100"), deleted);
    QCOMPARE(m_server->lastRequest().path, QByteArray("/method/audio.delete.xml"));
}

void RestClientTest::noNetwork() {
    // Listening briefly makes the system pick a free port. Once the probe is closed nothing
    // listens there, and connections to it are refused.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    // The two addresses fail at different stages: the first at the connection, the second at the
    // name lookup, since the "invalid" domain is reserved and does not resolve.
    for (const QString& base : {QStringLiteral("http://127.0.0.1:%1").arg(port),
                                QStringLiteral("http://no-such-host.invalid")}) {
        pointAt(base);
        QVERIFY(!GetXmlDataHelper::GetPopularAudioContent());
        QVERIFY(!GetXmlDataHelper::GetAudioContent("1", std::nullopt));
        QVERIFY(!GetXmlDataHelper::AddAudio("1", "2"));
        QVERIFY(!GetXmlDataHelper::DeleteAudio("1", "2"));
    }
}

void RestClientTest::silentServerEndsInAbsent() {
    // The socket listens, so the connection succeeds, but nothing ever writes a reply. Only the
    // client's own time limits can end the call.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    pointAt(QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort()));
    // The limits apply to the whole client, so they are kept here and put back below for later
    // calls.
    const auto saved = platform::HttpClient::CurrentLimits();
    platform::HttpClient::SetLimits({std::chrono::seconds(1), std::chrono::seconds(1)});
    // DeleteAudio returns its result directly and so holds up its thread until the limit passes.
    // It runs on a worker while this thread keeps processing events.
    auto future = QtConcurrent::run([] { return GetXmlDataHelper::DeleteAudio("1", "2"); });
    while (!future.isFinished())
        QTest::qWait(20);
    // Restored before the compare, because a failing QCOMPARE returns from the function at once
    // and would leave the short limits in place.
    platform::HttpClient::SetLimits(saved);
    QCOMPARE(future.result(), false);
}

QTEST_GUILESS_MAIN(RestClientTest)
#include "tst_rest_client.moc"
