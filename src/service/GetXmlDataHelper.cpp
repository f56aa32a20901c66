/*
 * Builds the addresses of the music service's requests, sends them and, for adding and deleting a
 * track, reads the reply. The list and profile calls return the reply text as received and leave
 * parsing to the caller. Their query templates hold numbered placeholders, filled with encoded
 * values and placed behind the configured base address. The artist lookup at the end goes to
 * another service and puts its address together itself.
 */
#include "GetXmlDataHelper.h"

#include "UserData.h"
#include "XmlReading.h"
#include "platform/Configuration.h"
#include "platform/HttpClient.h"

namespace SDK {
namespace {

using platform::HttpClient;

// A missing token becomes empty text, so the request is still built and sent, and its outcome
// shows in the reply.
QString token() {
    return UserData::accessToken().value_or(QString());
}
QString userId() {
    return UserData::userId().value_or(QString());
}

OptionalText request(const QString& queryTemplate, const QStringList& values) {
    return HttpClient::Get(GetXmlDataHelper::BuildAddress(queryTemplate, values));
}

// Root element "response" of a reply that is one well-formed document, or an empty
// node.
pugi::xml_node responseRoot(const QString& text, Detail::ParsedXml& parsed) {
    // The returned node is only a handle into `parsed`, so the caller must keep that object alive
    // while using the node.
    if (!Detail::parseText(text, parsed))
        return {};
    const pugi::xml_node root = parsed.document.document_element();
    return Detail::hasName(root, "response") ? root : pugi::xml_node();
}

} // namespace

// Replaces each {n} with the encoded value at index n: "owner_id={0}" with the single value "5"
// becomes "owner_id=5". Only the template is scanned, never the inserted text, so a value that
// itself contains "{1}" is not expanded.
QString GetXmlDataHelper::BuildAddress(const QString& queryTemplate, const QStringList& values) {
    QString query;
    query.reserve(queryTemplate.size() + 64);
    for (qsizetype i = 0; i < queryTemplate.size(); ++i) {
        const QChar c = queryTemplate[i];
        if (c == '{') {
            const qsizetype close = queryTemplate.indexOf('}', i);
            bool ok = false;
            const int n = queryTemplate.mid(i + 1, close - i - 1).toInt(&ok);
            // A brace that is no usable placeholder is copied as it stands. That covers a missing
            // closing brace, where indexOf gives -1, text that is not a number, and an index
            // beyond the list, such as {2} with two values.
            if (close > i && ok && n >= 0 && n < values.size()) {
                query += HttpClient::EncodeQueryValue(values[n]);
                // Continues from the closing brace; the loop's increment then steps past it.
                i = close;
                continue;
            }
        }
        query += c;
    }
    return platform::Configuration::Current().restBase + query;
}

OptionalText GetXmlDataHelper::GetUserInfo() {
    return request("users.get.xml?user_ids={0}&fields=photo_100&access_token={1}",
                   {userId(), token()});
}

OptionalText GetXmlDataHelper::GetAudioContent(const QString& owner, const OptionalText& album) {
    // The token's placeholder number differs between the two templates, because it follows the
    // position in each value list. A change to one list must be matched in its template.
    if (album)
        return request("audio.get.xml?owner_id={0}&need_user=1&album_id={1}&access_token={2}",
                       {owner, *album, token()});
    return request("audio.get.xml?owner_id={0}&need_user=1&access_token={1}", {owner, token()});
}

OptionalText GetXmlDataHelper::GetFriendsContent() {
    return request("friends.get.xml?owner_id={0}&order=hints&fields=nickname,domain,photo_200&"
                   "access_token={1}",
                   {userId(), token()});
}

OptionalText GetXmlDataHelper::GetGroupsContent() {
    return request("groups.get.xml?owner_id={0}&extended=1&fields=photo_200&access_token={1}",
                   {userId(), token()});
}

OptionalText GetXmlDataHelper::GetSearchContent(const QString& q) {
    return request("audio.search.xml?q={0}&auto_complete=1&count=300&access_token={1}",
                   {q, token()});
}

OptionalText GetXmlDataHelper::GetMarksPostContent() {
    return request("fave.getPosts.xml?extended=1&access_token={0}", {token()});
}

OptionalText GetXmlDataHelper::GetWallPostContent(const QString& str) {
    return request("wall.get.xml?owner_id={0}&count=100&extended=1&access_token={1}",
                   {str, token()});
}

OptionalText GetXmlDataHelper::GetNewsPostContent() {
    return request("newsfeed.get.xml?filters=post&count=100&access_token={0}", {token()});
}

OptionalText GetXmlDataHelper::GetRecomendedAudioContent() {
    return request("audio.getRecommendations.xml?count=300&access_token={0}", {token()});
}

OptionalText GetXmlDataHelper::GetPopularAudioContent() {
    return request("audio.getPopular.xml?count=300&access_token={0}", {token()});
}

OptionalText GetXmlDataHelper::AddAudio(const QString& aid, const QString& owner) {
    // A track whose owner is the signed-in user is restored, any other is added. Without a stored
    // user id the comparison is false, so the track is added.
    const bool restore = UserData::userId() == owner;
    const QString method = restore ? "audio.restore.xml" : "audio.add.xml";
    const OptionalText reply =
        request(method + "?audio_id={0}&owner_id={1}&access_token={2}", {aid, owner, token()});
    if (!reply)
        return std::nullopt;
    Detail::ParsedXml parsed;
    const pugi::xml_node response = responseRoot(*reply, parsed);
    // A reply that is not well formed and one with another root both give an absent result, just
    // like no reply at all.
    if (!response)
        return std::nullopt;
    // The whole text content, whatever comments or elements split it.
    if (!restore)
        return Detail::textContent(response);
    // A restored track comes back as a record, so the id is taken from the first "audio" child
    // that has an "aid". An added one has its id directly as the root's text, as in a "response"
    // holding just 77.
    for (const pugi::xml_node audio : response.children("audio")) {
        if (const pugi::xml_node aidNode = audio.child("aid"))
            return Detail::textContent(aidNode);
    }
    return std::nullopt;
}

bool GetXmlDataHelper::DeleteAudio(const QString& aid, const QString& owner) {
    const OptionalText reply = request(
        "audio.delete.xml?audio_id={0}&owner_id={1}&access_token={2}", {aid, owner, token()});
    if (!reply)
        return false;
    // An error document of the service (another root), or a reply that is not one
    // well-formed document, is a failed deletion.
    Detail::ParsedXml parsed;
    // Success is judged by the root element alone; the node converts to false when it is empty.
    return bool(responseRoot(*reply, parsed));
}

OptionalText GetXmlDataHelper::GetAlbomID(const QString& owner) {
    return request("audio.getAlbums.xml?owner_id={0}&count=100&access_token={1}", {owner, token()});
}

OptionalText GetXmlDataHelper::GetAudioPage(const QString& title, const QString& artist) {
    Q_UNUSED(title);
    const auto config = platform::Configuration::Current();
    // This address does not start with the REST base, so BuildAddress cannot be used and the
    // artist has to be encoded here. An artist name with "&" in it would otherwise break off the
    // parameter.
    return HttpClient::Get(config.lastFmService +
                           "?method=artist.search&artist=" + HttpClient::EncodeQueryValue(artist) +
                           "&limit=1&api_key=" + config.lastFmApiKey);
}

} // namespace SDK
