// The sandbox driven through the client's own REST client and reply parsers, and the
// sign-in and Last.fm flows walked with plain HTTP.
#include "Fetch.h"
#include "TestEnvironment.h"
#include "platform/HttpClient.h"
#include "sandbox/Sandbox.h"
#include "service/GetXmlDataHelper.h"
#include "service/UserData.h"
#include "service/XmlExtractHelper.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QtTest>
#include <functional>

using namespace SDK;
using sandbox::Sandbox;
using SDK::Data::AudioTrackList;
using test::Fetch;
using test::Fetched;

using ListCall = std::function<std::optional<AudioTrackList>()>;
// Lets a test-data column hold a callable. addColumn and QFETCH pass each value through Qt's
// meta-type system, which has to know the type, and the macro must stand outside any namespace.
Q_DECLARE_METATYPE(ListCall)

namespace {

// Gives the digest of the UTF-8 bytes as 32 lowercase hex digits. lastFmFlow signs its requests
// with it.
QString md5(const QString& text) {
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString target(const QString& url) {
    const QUrl parsed(url);
    return parsed.path(QUrl::FullyEncoded) +
           (parsed.hasQuery() ? '?' + parsed.query(QUrl::FullyEncoded) : QString());
}

// Looks at the top level only. Input that does not parse, is not an object or lacks the key gives
// an empty string, so a bad reply shows up as a failed comparison in the test that asked.
QString jsonValue(const QByteArray& json, const QString& key) {
    return QJsonDocument::fromJson(json).object().value(key).toVariant().toString();
}

} // namespace

// One Sandbox serves all the tests of the class, while the test environment is made anew by
// init(). The tests change the sandbox's tracks and scrobbles and the static UserData, so each
// relies on init() and not on what ran before it.
class SandboxClientTest : public QObject {
    Q_OBJECT

private slots:
    void init();

    void trackSources_data();
    void trackSources();
    void postAuthors();
    void friendsGroupsAlbumsAndUser();
    void unknownTokenGetsTheErrorDocument();
    void addDeleteRestoreChangeTheOwnList();

    void validationFlow_data();
    void validationFlow();
    void lastFmFlow();
    void artistImages();
    void mpvPlaysATrack();

private:
    // Declared before m_sandbox and therefore destroyed after it.
    std::unique_ptr<test::TestEnvironment> m_env;
    Sandbox m_sandbox;
};

// Qt Test calls this before every test function and again before every data row, so rows cannot
// influence each other.
void SandboxClientTest::init() {
    m_env = std::make_unique<test::TestEnvironment>();
    // Comes before the reads below, so that the configuration, token and user id handed to the
    // client are those of the sandbox after its reset.
    m_sandbox.reset();
    // The GetXmlDataHelper calls name no server; the current configuration is what leads them to
    // the sandbox.
    platform::Configuration::SetCurrent(m_sandbox.configuration());
    UserData::setAccessToken(m_sandbox.accessToken());
    UserData::setUserId(m_sandbox.userId());
}

// A row holds a deferred request, the expected number of tracks and three facts about the first
// one. Qt Test builds the whole table before it runs init() for a row, so nothing may be sent from
// here: a request made now would not see the state init() prepares.
void SandboxClientTest::trackSources_data() {
    QTest::addColumn<ListCall>("call");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("firstArtist");
    QTest::addColumn<QString>("firstTitle");
    QTest::addColumn<bool>("firstAdded");

    // Each row sends one request and reads its reply with the parser of its kind.
    using Fetch = std::function<platform::OptionalText()>;
    // Only wraps the fetcher; the request goes out when trackSources() invokes the result. The
    // inner lambda captures by value because it is kept in the table long after this call has
    // returned.
    auto audio = [](Fetch fetch) -> ListCall {
        return [fetch] { return XmlExtractHelper::AudioExtract(fetch()); };
    };
    // Walls and bookmarks are lists of posts, so their tracks are gathered by the post parser. A
    // track is listed once for each post that carries it.
    auto posts = [](Fetch fetch) -> ListCall {
        return [fetch] { return XmlExtractHelper::ExtractAudioPost(fetch()); };
    };
    // The news feed has a parser of its own, though the result is the same kind of list.
    auto news = [](Fetch fetch) -> ListCall {
        return [fetch] { return XmlExtractHelper::ExtractAudioNews(fetch()); };
    };
    // No album at all: the full list of owner 100, eight tracks. The row after this one expects
    // the same result for an empty album id, so the two ways of saying "no album" must stay equal.
    QTest::newRow("own") << audio([] {
        return GetXmlDataHelper::GetAudioContent("100", std::nullopt);
    }) << 8 << "Neon Harbor"
                         << "Midnight Drive" << true;
    QTest::newRow("own, empty album")
        << audio([] { return GetXmlDataHelper::GetAudioContent("100", QString("")); }) << 8
        << "Neon Harbor"
        << "Midnight Drive" << true;
    // Album 12 narrows the same owner's eight tracks to two. friendsGroupsAlbumsAndUser() expects
    // this id in the album list as well. The '&' in the title also shows that escaped XML text is
    // decoded.
    QTest::newRow("own album") << audio([] {
        return GetXmlDataHelper::GetAudioContent("100", QString("12"));
    }) << 2 << "Сухие листья"
                               << "Осень & зима" << true;
    // Someone else's tracks must not be marked as added, which is why the last column changes to
    // false here.
    QTest::newRow("friend") << audio([] {
        return GetXmlDataHelper::GetAudioContent("201", std::nullopt);
    }) << 3 << "Orbit Nine"
                            << "Satellites" << false;
    // A group is addressed by a negative owner id, the form in which GroupsExtract returns it.
    QTest::newRow("group") << audio([] {
        return GetXmlDataHelper::GetAudioContent("-301", std::nullopt);
    }) << 3 << "Neon Harbor"
                           << "Night City" << false;
    QTest::newRow("group album") << audio([] {
        return GetXmlDataHelper::GetAudioContent("-301", QString("31"));
    }) << 2 << "Neon Harbor"
                                 << "Night City" << false;
    QTest::newRow("popular") << audio([] { return GetXmlDataHelper::GetPopularAudioContent(); })
                             << 6 << "Glass Arcade"
                             << "Pixel Heart" << false;
    QTest::newRow("recommended") << audio([] {
        return GetXmlDataHelper::GetRecomendedAudioContent();
    }) << 5 << "Orbit Nine"
                                 << "Satellites" << false;
    // The text has to survive percent-encoding as UTF-8 on the way out. The first hit is expected
    // to be marked as added.
    QTest::newRow("search, Cyrillic")
        << audio([] { return GetXmlDataHelper::GetSearchContent("листья"); }) << 4 << "Сухие листья"
        << "Осень & зима" << true;
    // A '+' left bare in a query is commonly read as a space, so the single exact hit depends on
    // the client encoding it.
    QTest::newRow("search, reserved characters")
        << audio([] { return GetXmlDataHelper::GetSearchContent("Focus + Flow"); }) << 1
        << "Low Tide"
        << "Focus + Flow" << true;
    // Unencoded, '#' would start a fragment and '&' a new parameter, cutting the search text
    // short. The expected reply is a valid list with no tracks; the artist, title and flag are
    // fillers, as trackSources() returns before comparing them.
    QTest::newRow("search, no match")
        << audio([] { return GetXmlDataHelper::GetSearchContent("#&="); }) << 0 << ""
        << "" << false;
    // The own wall: a repost of two tracks (counted for the repost and for the post it
    // shares), a friend's post of one and the user's post of two.
    QTest::newRow("wall") << posts([] { return GetXmlDataHelper::GetWallPostContent("100"); }) << 7
                          << "Neon Harbor"
                          << "Night City" << false;
    // The same request as for a user's wall, with a negative owner id for the group.
    QTest::newRow("group wall") << posts([] {
        return GetXmlDataHelper::GetWallPostContent("-303");
    }) << 3 << "Low Tide"
                                << "Rain on Glass" << false;
    QTest::newRow("bookmarks") << posts([] { return GetXmlDataHelper::GetMarksPostContent(); }) << 4
                               << "Orbit Nine"
                               << "Gravity" << false;
    // The total of 13 is repeated in postAuthors(), so a change to the sandbox's news has to be
    // made in both places.
    QTest::newRow("news") << news([] { return GetXmlDataHelper::GetNewsPostContent(); }) << 13
                          << "Дельта"
                          << "Горизонт" << false;
}

void SandboxClientTest::trackSources() {
    QFETCH(ListCall, call);
    QFETCH(int, count);
    QFETCH(QString, firstArtist);
    QFETCH(QString, firstTitle);
    QFETCH(bool, firstAdded);
    // The row's request is sent here, after init() has set the configuration and the account.
    const std::optional<AudioTrackList> tracks = call();
    // An absent list means the reply could not be used, while an empty one is a proper answer. The
    // row without matches must still pass this check.
    QVERIFY(tracks.has_value());
    QCOMPARE(tracks->size(), count);
    // first() must not be called on an empty list, so the row without matches ends here.
    if (count == 0)
        return;
    const auto& first = tracks->first();
    QCOMPARE(first->artist, firstArtist);
    QCOMPARE(first->title, firstTitle);
    QCOMPARE(first->Added(), firstAdded);
    // Every track's address serves its audio.
    for (const auto& track : *tracks) {
        // Checks that the fields are present; url also has to be there for the dereference in the
        // next check.
        QVERIFY(track->url && track->aid && track->owner_id && track->duration);
        QVERIFY(!m_sandbox.audioFile(*track->url).isEmpty());
    }
}

// The parsers put the author's name, followed by a space, at the start of each track's post text.
// Entries are per track, so the wall's seven split as 0-1 for the repost, 2-3 for the post it
// shares, 4 for the friend's post and 5-6 for the user's own.
void SandboxClientTest::postAuthors() {
    const auto wall =
        XmlExtractHelper::ExtractAudioPost(GetXmlDataHelper::GetWallPostContent("100"));
    // Also guards the indexing below: a missing or shorter list stops the test here.
    QVERIFY(wall && wall->size() == 7);
    // The repost by the user, then the shared group post, then a friend's post.
    QVERIFY2(wall->at(0)->post->startsWith("Анна Соколова "), qPrintable(*wall->at(0)->post));
    // Index 2 is the first track of the shared post. It has to name the group that wrote it and
    // not the user who reposted it.
    QVERIFY2(wall->at(2)->post->startsWith("Synthwave Daily "), qPrintable(*wall->at(2)->post));
    QVERIFY2(wall->at(4)->post->startsWith("Борис Орлов "), qPrintable(*wall->at(4)->post));
    const auto marks = XmlExtractHelper::ExtractAudioPost(GetXmlDataHelper::GetMarksPostContent());
    // Four entries, as in the "bookmarks" row; the last two are looked at below.
    QVERIFY(marks && marks->size() == 4);
    QVERIFY(marks->at(2)->post->startsWith("Synthwave Daily "));
    // A post of an author the service no longer knows.
    QVERIFY(marks->at(3)->post->startsWith("Неизвестный источник "));
    const auto news = XmlExtractHelper::ExtractAudioNews(GetXmlDataHelper::GetNewsPostContent());
    QVERIFY(news && news->size() == 13);
    QVERIFY(news->at(0)->post->startsWith("Дмитрий Лебедев "));
    // Entry 0 names a person and entry 2 a group, so both kinds of author have to be resolved
    // within one news reply.
    QVERIFY(news->at(2)->post->startsWith("Synthwave Daily "));
}

// Reads the lists around the tracks, each through the client's request and its matching parser,
// and downloads a friend's and a group's picture to show that the addresses in the replies work.
void SandboxClientTest::friendsGroupsAlbumsAndUser() {
    const auto friends = XmlExtractHelper::FriendsExtract(GetXmlDataHelper::GetFriendsContent());
    QVERIFY(friends && friends->size() == 3);
    QCOMPARE(friends->at(0).uid, QString("201"));
    QCOMPARE(friends->at(0).name, QString("Борис Орлов"));
    // The bytes 0x89 'P' 'N' 'G' open every PNG file, so an error page in place of the picture
    // would fail here.
    QVERIFY(Fetch(m_sandbox.port(), target(*friends->at(0).photo)).body.startsWith("\x89PNG"));

    const auto groups = XmlExtractHelper::GroupsExtract(GetXmlDataHelper::GetGroupsContent());
    QVERIFY(groups && groups->size() == 3);
    // The id already carries the minus sign, so it can be passed on unchanged as an owner id, as
    // the "group" row does.
    QCOMPARE(groups->at(0).gid, QString("-301"));
    QCOMPARE(groups->at(1).name, QString("Кино и музыка"));
    QVERIFY(Fetch(m_sandbox.port(), target(*groups->at(2).photo)).body.startsWith("\x89PNG"));

    const auto albums = XmlExtractHelper::AlbomsExtract(GetXmlDataHelper::GetAlbomID("100"));
    // The parser puts an entry titled "все" in front of the real albums, so four entries mean
    // three albums and album 12 sits at index 2.
    QVERIFY(albums && albums->size() == 4);
    QCOMPARE(albums->at(0).title, QString("все"));
    QCOMPARE(albums->at(2).id, QString("12"));
    QCOMPARE(albums->at(2).owner_id, QString("100"));
    QCOMPARE(albums->at(2).title, QString("Вечер"));
    const auto groupAlbums = XmlExtractHelper::AlbomsExtract(GetXmlDataHelper::GetAlbomID("-301"));
    // One real album besides the leading entry.
    QVERIFY(groupAlbums && groupAlbums->size() == 2);
    // An owner without albums still yields the leading entry, so the list has one element and is
    // not empty.
    const auto none = XmlExtractHelper::AlbomsExtract(GetXmlDataHelper::GetAlbomID("202"));
    QVERIFY(none && none->size() == 1);

    // Cleared first, so that the checks below can only pass on values taken from this reply.
    UserData::setName(std::nullopt);
    UserData::setPhoto(std::nullopt);
    // Returns nothing to check; the parser writes the name and photo straight into UserData.
    XmlExtractHelper::UserInfoExtract(GetXmlDataHelper::GetUserInfo());
    QCOMPARE(UserData::name(), QString("Анна Соколова"));
    QVERIFY(UserData::photo() && UserData::photo()->startsWith(m_sandbox.baseUrl()));
}

// Tries a missing token and an unknown one. The service answers both with an error document, not
// with a failed request, and the parsers differ in what they make of it: AudioExtract gives an
// empty list, GroupsExtract gives nothing, and AlbomsExtract keeps its leading entry. Callers have
// to handle all three.
void SandboxClientTest::unknownTokenGetsTheErrorDocument() {
    for (const OptionalText& token : {OptionalText(), OptionalText("not-a-token")}) {
        // Not put back at the end; init() sets the valid token again before the next test.
        UserData::setAccessToken(token);
        const OptionalText reply = GetXmlDataHelper::GetAudioContent("100", std::nullopt);
        QVERIFY(reply && reply->contains("<error>") &&
                reply->contains("<error_code>5</error_code>"));
        // The error reply must not give away the token that would have been accepted.
        QVERIFY(!reply->contains(m_sandbox.accessToken()));
        QCOMPARE(XmlExtractHelper::AudioExtract(reply)->size(), 0);
        QVERIFY(!XmlExtractHelper::GroupsExtract(GetXmlDataHelper::GetGroupsContent()));
        QCOMPARE(XmlExtractHelper::AlbomsExtract(GetXmlDataHelper::GetAlbomID("100"))->size(), 1);
        QVERIFY(!GetXmlDataHelper::AddAudio("2011", "201"));
    }
}

// AddAudio takes a track id and its owner. With another owner it makes a copy in the user's list,
// and with the user's own id it restores a deleted track. Starting from the eight tracks of the
// "own" row, the list goes to 9 after the copy, 8 after the deletion and 9 after the restore.
void SandboxClientTest::addDeleteRestoreChangeTheOwnList() {
    const qsizetype before = m_sandbox.userTracks().size();
    // The reply is the id of the new copy, not the id of the source track.
    const OptionalText copy = GetXmlDataHelper::AddAudio("2011", "201");
    QVERIFY(copy && !copy->isEmpty());
    auto own =
        XmlExtractHelper::AudioExtract(GetXmlDataHelper::GetAudioContent("100", std::nullopt));
    QCOMPARE(own->size(), before + 1);
    // A new copy goes to the front of the list under the id just returned.
    QCOMPARE(own->first()->aid, copy);
    QCOMPARE(own->first()->title, QString("Satellites"));
    QVERIFY(own->first()->Added());

    QVERIFY(GetXmlDataHelper::DeleteAudio("1003", "100"));
    own = XmlExtractHelper::AudioExtract(GetXmlDataHelper::GetAudioContent("100", std::nullopt));
    // One added and one deleted, so the size is back at its start; the loop below makes sure the
    // right track went.
    QCOMPARE(own->size(), before);
    for (const auto& t : *own)
        QVERIFY(t->aid != QString("1003"));
    // Restoring the deleted own track puts it back where it was.
    QCOMPARE(GetXmlDataHelper::AddAudio("1003", "100"), QString("1003"));
    QCOMPARE(m_sandbox.userTracks().size(), before + 1);
    // Index 3 and not 2, because the copy added above still holds index 0 and moves everything
    // behind it down by one.
    QCOMPARE(m_sandbox.userTracks().at(3).aid, QString("1003"));
    // Restoring a track that was not deleted, or adding an unknown one, is refused.
    QVERIFY(!GetXmlDataHelper::AddAudio("1004", "100"));
    QVERIFY(!GetXmlDataHelper::AddAudio("424242", "201"));
    // Only the user's own tracks can be deleted.
    GetXmlDataHelper::DeleteAudio("2012", "201");
    // The result of the deletion is not looked at; the unchanged size shows that it had no effect.
    QCOMPARE(m_sandbox.userTracks().size(), before + 1);
}

// Both logins lead to the same validation page; they part only at the redirect that ends the
// check.
void SandboxClientTest::validationFlow_data() {
    QTest::addColumn<QString>("login");
    QTest::addColumn<bool>("granted");
    QTest::newRow("granted") << QString(sandbox::logins::kValidation) << true;
    QTest::newRow("refused") << QString(sandbox::logins::kRefused) << false;
}

// Walks the sign-in that needs an extra check: the password grant answers with a page address, the
// page holds a form, and sending the form redirects to an address whose fragment carries either
// the account or an error. Plain Fetch is used so that the raw body, the status and the Location
// header can be examined at each step.
void SandboxClientTest::validationFlow() {
    QFETCH(QString, login);
    QFETCH(bool, granted);
    const platform::Configuration config = m_sandbox.configuration();
    const QString grant = config.tokenEndpoint +
                          "?grant_type=password&password=" + sandbox::logins::kPassword +
                          "&username=" + login + "&client_id=" + config.clientId +
                          "&client_secret=" + config.clientSecret;
    // The password grant does not return a token for these logins, only the demand for validation
    // and the address to open.
    const Fetched reply = Fetch(m_sandbox.port(), target(grant));
    QCOMPARE(jsonValue(reply.body, "error"), QString("need_validation"));
    // The address comes with its slashes escaped; the client drops the backslashes.
    QVERIFY(reply.body.contains("\"redirect_uri\":\"http:\\/\\/127.0.0.1:"));
    QVERIFY(!reply.body.contains(",\"redirect_uri\":\"http://"));
    // Parsing the JSON turns each "\/" back into "/", so this is the usable form of the address
    // checked as raw bytes above.
    const QString page = jsonValue(reply.body, "redirect_uri");
    QVERIFY(page.startsWith(m_sandbox.baseUrl()));

    const Fetched html = Fetch(m_sandbox.port(), target(page));
    QCOMPARE(html.status, 200);
    QVERIFY(html.body.contains("http-equiv=\"refresh\""));
    // Cuts out an attribute value: the start is just past the opening quote and the length runs to
    // the next quote. From action="/x" it takes /x.
    const QByteArray action = "action=\"";
    const qsizetype at = html.body.indexOf(action) + action.size();
    const QString confirmPath =
        QString::fromUtf8(html.body.mid(at, html.body.indexOf('"', at) - at));
    // The form's sid field ties the confirmation to this check and has to be sent back with it.
    const QByteArray sidMark = "name=\"sid\" value=\"";
    const qsizetype sidAt = html.body.indexOf(sidMark) + sidMark.size();
    const QString sid =
        QString::fromUtf8(html.body.mid(sidAt, html.body.indexOf('"', sidAt) - sidAt));

    // Sends the form as a browser would. Fetch hands back the 302 itself, so the Location header
    // can be read.
    const Fetched redirect = Fetch(m_sandbox.port(), confirmPath + "?sid=" + sid);
    QCOMPARE(redirect.status, 302);
    const QString location = QString::fromUtf8(redirect.header("Location"));
    // The failure message shows just the first 40 characters; for the granted login the fragment
    // after '#' holds the access token.
    QVERIFY2(location.startsWith(config.validationRedirect + '#'), qPrintable(location.left(40)));
    // Everything after '#', without the mark itself, which is the form
    // AccessDataExtracting::GetData takes.
    const QString fragment = location.mid(location.indexOf('#') + 1);
    // The redirect target has to be a page that loads. A fragment is not part of a request, so the
    // bare address is enough.
    QCOMPARE(Fetch(m_sandbox.port(), target(config.validationRedirect)).status, 200);
    // The check ends with its redirect.
    QCOMPARE(Fetch(m_sandbox.port(), confirmPath + "?sid=" + sid).status, 404);
    // The page is gone as well as the form, so a finished check cannot be opened again.
    QCOMPARE(Fetch(m_sandbox.port(), target(page)).status, 404);
    // A refused login has no account in its fragment, so there is nothing for the client to
    // extract.
    if (!granted) {
        QVERIFY(fragment.startsWith("error"));
        return;
    }
    // init() stored these same values. Without clearing them the comparisons below would pass even
    // if GetData did nothing.
    UserData::setAccessToken(std::nullopt);
    UserData::setUserId(std::nullopt);
    AccessDataExtracting::GetData(fragment);
    QCOMPARE(UserData::accessToken(), m_sandbox.accessToken());
    QCOMPARE(UserData::userId(), m_sandbox.userId());
}

// Goes from the authorisation page to a token, trades the token for a session key and sends one
// scrobble signed for that key. Each step needs the value returned by the one before. The pages
// are read with Fetch, the service calls go through the client's HttpClient.
void SandboxClientTest::lastFmFlow() {
    const platform::Configuration config = m_sandbox.configuration();
    // The authorisation page, in the client's address form ("?&api_key=...&cb=...").
    const QString authAddress = config.lastFmAuthPage + "&api_key=" + config.lastFmApiKey +
                                "&cb=" + config.lastFmRedirectUri;
    const Fetched page = Fetch(m_sandbox.port(), target(authAddress));
    QCOMPARE(page.status, 200);
    const QByteArray href = "<a href=\"";
    const qsizetype at = page.body.indexOf(href) + href.size();
    // In HTML the '&' of a link is written as "&amp;", so it is decoded before the address is
    // requested.
    const QString grant =
        QString::fromUtf8(page.body.mid(at, page.body.indexOf('"', at) - at)).replace("&amp;", "&");
    const Fetched redirect = Fetch(m_sandbox.port(), grant);
    QCOMPARE(redirect.status, 302);
    const QString callback = QString::fromUtf8(redirect.header("Location"));
    QVERIFY(callback.startsWith(config.lastFmRedirectUri + "?token="));
    // Takes all that follows the first '=', which is the token as long as the redirect address
    // itself contains no '='.
    const QString token = callback.mid(callback.indexOf('=') + 1);

    // A Last.fm signature is the MD5 of every parameter name and value run together in
    // alphabetical order, then the shared secret. Here the order is api_key, method, token; a
    // different order gives a different digest.
    const QString sig = md5("api_key" + config.lastFmApiKey + "methodauth.getSessiontoken" + token +
                            config.lastFmSecret);
    const QString session = config.lastFmService + "?method=auth.getSession&token=" + token +
                            "&api_key=" + config.lastFmApiKey + "&api_sig=" + sig;
    const OptionalText reply = platform::HttpClient::Get(session);
    QVERIFY(reply && reply->contains("<name>" + m_sandbox.lastFmUserName() + "</name>"));
    // 5 is the length of "<key>", so the cut starts at the first character of the key.
    const qsizetype keyAt = reply->indexOf("<key>") + 5;
    const QString key = reply->mid(keyAt, reply->indexOf("</key>") - keyAt);
    QCOMPARE(key.size(), 32);
    // A token is exchanged once.
    QVERIFY(platform::HttpClient::Get(session)->contains("status=\"failed\""));

    // The scrobble exactly as the client forms it.
    const QString artist = "Mira Vale", title = "Paper Planes", timestamp = "1766827200";
    // The same rule with six parameters: api_key, artist, method, sk, timestamp, track. The values
    // go in as plain text, before any form encoding, and api_sig is not part of its own digest.
    const QString scrobbleSig =
        md5("api_key" + config.lastFmApiKey + "artist" + artist + "methodtrack.scrobblesk" + key +
            "timestamp" + timestamp + "track" + title + config.lastFmSecret);
    const OptionalText scrobbled =
        platform::HttpClient::PostForm(config.lastFmService, {{"api_key", config.lastFmApiKey},
                                                              {"api_sig", scrobbleSig},
                                                              {"artist", artist},
                                                              {"method", "track.scrobble"},
                                                              {"sk", key},
                                                              {"timestamp", timestamp},
                                                              {"track", title}});
    QVERIFY(scrobbled && scrobbled->contains("<lfm status=\"ok\">"));
    const auto record = m_sandbox.scrobbles();
    // The cast gives both sides one type, which QCOMPARE asks for. A count of one also relies on
    // init() having reset the sandbox.
    QCOMPARE(record.size(), size_t(1));
    QVERIFY(record[0].accepted);
    QCOMPARE(record[0].artist, artist);
    QCOMPARE(record[0].track, title);
    // Shows that the scrobble was recorded under the session obtained above.
    QCOMPARE(record[0].sessionKey, key);

    // Callbacks that are not web addresses are refused.
    QCOMPARE(Fetch(m_sandbox.port(), target(config.lastFmAuthPage + "&api_key=" +
                                            config.lastFmApiKey + "&cb=javascript:alert(1)"))
                 .status,
             400);
}

void SandboxClientTest::artistImages() {
    const platform::Configuration config = m_sandbox.configuration();
    // The Cyrillic name and its space have to be encoded by hand, since the address is put
    // together as text. The second search uses a plain ASCII name and needs no encoding.
    const QString search = config.lastFmService + "?method=artist.search&artist=" +
                           platform::HttpClient::EncodeQueryValue("Сухие листья") +
                           "&limit=1&api_key=" + config.lastFmApiKey;
    const OptionalText mega =
        XmlExtractHelper::ExtractTrackImageUrl(platform::HttpClient::Get(search));
    QVERIFY(mega && mega->startsWith(m_sandbox.baseUrl()) && mega->contains('_'));
    // The picture's address must work too, not only look right.
    const Fetched png = Fetch(m_sandbox.port(), target(*mega));
    QCOMPARE(png.status, 200);
    QVERIFY(png.body.startsWith("\x89PNG"));
    const QString unknown =
        config.lastFmService +
        "?method=artist.search&artist=Nobody&limit=1&api_key=" + config.lastFmApiKey;
    // With no artist found the parser returns nothing at all, which callers can tell apart from an
    // address.
    QVERIFY(!XmlExtractHelper::ExtractTrackImageUrl(platform::HttpClient::Get(unknown)));
}

void SandboxClientTest::mpvPlaysATrack() {
    // Gives an empty string when mpv is not on the path, and the test is then skipped instead of
    // failing.
    const QString mpv = QStandardPaths::findExecutable("mpv");
    if (mpv.isEmpty())
        QSKIP("mpv is not installed");
    QProcess player;
    // Ignores the user's own mpv settings, opens no window and discards the sound. The untimed
    // null output does not wait in real time, so playing takes less than the track's length.
    player.start(mpv, {"--no-config", "--ao=null", "--ao-null-untimed=yes", "--vo=null",
                       m_sandbox.userTracks().first().url});
    // False also when mpv could not be started. The wait blocks without running this thread's
    // event loop, so the sandbox has to answer mpv without relying on it.
    QVERIFY(player.waitForFinished(30000));
    const QByteArray output = player.readAllStandardOutput() + player.readAllStandardError();
    QVERIFY2(player.exitCode() == 0, output.constData());
    // An exit code of zero is not taken as enough: the log must name the 16-bit PCM codec and show
    // that playback reached the end of the file.
    QVERIFY2(output.contains("pcm_s16le") && output.contains("(End of file)"), output.constData());
}

// Runs the tests under a QCoreApplication, so no display is needed. The .moc include has to follow
// because the class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(SandboxClientTest)
#include "tst_sandbox_client.moc"
