// Last.fm: the web authorisation page and the web service (/2.0/).
#include "SandboxPrivate.h"
#include "Xml.h"

#include <QCryptographicHash>
#include <QUrl>
#include <algorithm>

namespace sandbox {
namespace {

using xml::Add;

// Sends the document with the given HTTP status; errors and successes share this path and content
// type.
Reply lfm(int status, const xml::Document& doc) {
    return Reply{status, doc.bytes(), "text/xml; charset=utf-8", {}};
}

// Builds the failure form of a reply: status "failed" on the root and an error element holding the
// code and message.
Reply lfmError(int code, const QString& message) {
    xml::Document doc("lfm");
    doc.root().append_attribute("status") = "failed";
    pugi::xml_node error = Add(doc.root(), "error", message);
    error.append_attribute("code") = code;
    // Codes about the key, session, token or signature (10, 9, 4, 13) become 403; the others used
    // here, 3 and 6, become 400.
    const int status = code == 10 || code == 9 || code == 4 || code == 13 ? 403 : 400;
    return lfm(status, doc);
}

// Last.fm's signing rule: every parameter but the signature and the output format,
// sorted by name, each name followed by its value, then the shared secret; MD5 of that.
QString signature(const Params& params, const QString& secret) {
    // With api_key=K, method=M, token=T and secret S, the hashed text is "api_keyKmethodMtokenTS".
    // The result is lower-case hex, and callers compare it exactly, so upper-case hex does not
    // match.
    std::vector<std::pair<QString, QString>> signedPairs;
    for (const auto& pair : params.pairs()) {
        // A "callback" parameter is left out of the signed text as well.
        if (pair.first != "api_sig" && pair.first != "format" && pair.first != "callback")
            signedPairs.push_back(pair);
    }
    // The sort is stable, so parameters with the same name keep the order in which they were sent.
    std::stable_sort(signedPairs.begin(), signedPairs.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QString text;
    for (const auto& [name, value] : signedPairs)
        text += name + value;
    return QString::fromLatin1(
        QCryptographicHash::hash((text + secret).toUtf8(), QCryptographicHash::Md5).toHex());
}

// Only web addresses can be callbacks; anything else (javascript:, data:) is refused.
bool isWebAddress(const QString& address) {
    // Strict parsing rejects malformed input instead of repairing it. The host check refuses an
    // address that has a web scheme but names no server.
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() && (url.scheme() == "http" || url.scheme() == "https") &&
           !url.host().isEmpty();
}

// Names that differ only in case share a slug, as the name is lowered before hashing. The first 12
// hex digits are kept, which also makes a file name free of spaces and non-Latin letters.
QString slug(const QString& artist) {
    return QString::fromLatin1(
               QCryptographicHash::hash(artist.toLower().toUtf8(), QCryptographicHash::Md5)
                   .toHex()
                   .left(12)) +
           "_artist";
}

} // namespace

// Checks the key and the callback, then shows a page that leads to lastFmGrant() after three
// seconds, or at once through its link. No token exists until that second step.
Reply Sandbox::Private::lastFmAuthPage(const Params& params) {
    if (params.text("api_key") != lastFmApiKey)
        return Reply::Html(403, page("Last.fm", "<p>Invalid API key.</p>"));
    const QString cb = params.text("cb");
    if (!isWebAddress(cb))
        return Reply::Html(400, page("Last.fm", "<p>Invalid callback address.</p>"));
    // The callback is percent-encoded so that its own '?' and '&' stay inside the single cb
    // parameter.
    const QString grant = "/lastfm/api/grant?api_key=" + QUrl::toPercentEncoding(lastFmApiKey) +
                          "&cb=" + QUrl::toPercentEncoding(cb);
    const QString head =
        "<meta http-equiv=\"refresh\" content=\"3;url=" + HtmlEscape(grant) + "\">";
    const QString body = "<h1>Last.fm</h1><p>Разрешить приложению доступ к аккаунту " +
                         HtmlEscape(lastFmUser) + "?</p><p><a href=\"" + HtmlEscape(grant) +
                         "\">Разрешить</a></p>";
    return Reply::Html(200, page("Last.fm: доступ приложения", body, head));
}

// Repeats the checks of the page before it, since this address can be requested directly.
Reply Sandbox::Private::lastFmGrant(const Params& params) {
    const QString cb = params.text("cb");
    if (params.text("api_key") != lastFmApiKey || !isWebAddress(cb))
        return Reply::Html(400, page("Last.fm", "<p>Invalid request.</p>"));
    const QString issued = RandomHex(32);
    {
        // The token is stored before the redirect is returned, so the application can exchange it
        // as soon as it arrives.
        std::lock_guard lock(mutex);
        lastFmTokens.insert(issued);
    }
    // A callback that already has a query such as ?x=1 gets "&token=" added; one without a query
    // gets "?token=".
    return Reply::Redirect(cb + (cb.contains('?') ? "&token=" : "?token=") + issued);
}

// Serves three methods. The method name is checked first, then the API key, then what the method
// itself needs, so a request with several mistakes reports the earliest one in that order.
Reply Sandbox::Private::lastFmService(const Params& params, bool post) {
    const QString method = params.text("method");
    if (method != "auth.getSession" && method != "track.scrobble" && method != "artist.search")
        return lfmError(3, "Invalid Method - No method with that name in this package");
    // A scrobble turned away here or above leaves no entry in `scrobbles`, as its record is only
    // created further down.
    if (params.text("api_key") != lastFmApiKey)
        return lfmError(10, "Invalid API key - You must be granted a valid key by last.fm");

    if (method == "artist.search") {
        if (!params.has("artist"))
            return lfmError(6, "Invalid parameters - Your request is missing a required parameter");
        // A parameter that is present but blank is no error: it matches nothing and gives an empty
        // "ok" result.
        const QString wanted = params.text("artist").trimmed();
        bool ok = false;
        int limit = params.text("limit").toInt(&ok);
        // A limit that is missing, not a number, zero or negative falls back to 30.
        if (!ok || limit <= 0)
            limit = 30;
        // Collects each artist once, in track order, by a case-insensitive part of the name. With
        // the seeded names, "low" finds "Low Tide" once although it has four tracks.
        QStringList artists;
        for (const Track& t : catalogue->tracks) {
            if (!wanted.isEmpty() && t.artist.contains(wanted, Qt::CaseInsensitive) &&
                !artists.contains(t.artist))
                artists.append(t.artist);
        }
        xml::Document doc("lfm");
        doc.root().append_attribute("status") = "ok";
        pugi::xml_node results = doc.root().append_child("results");
        results.append_attribute("for") = wanted.toUtf8().constData();
        results.append_attribute("xmlns:opensearch") = "http://a9.com/-/spec/opensearch/1.1/";
        pugi::xml_node query = results.append_child("opensearch:Query");
        query.append_attribute("role") = "request";
        query.append_attribute("searchTerms") = wanted.toUtf8().constData();
        query.append_attribute("startPage") = "1";
        // Counts the matches before the limit is applied: with the seeded names, "or" and limit 1
        // report 2 in total but list only "Neon Harbor".
        Add(results, "opensearch:totalResults", QString::number(artists.size()));
        Add(results, "opensearch:startIndex", "0");
        Add(results, "opensearch:itemsPerPage", QString::number(limit));
        pugi::xml_node matches = results.append_child("artistmatches");
        for (const QString& name : artists.mid(0, limit)) {
            pugi::xml_node artist = matches.append_child("artist");
            Add(artist, "name", name);
            // An invented figure between 1000 and 90999, derived from the name so that repeated
            // searches agree.
            Add(artist, "listeners", QString::number(1000 + qHash(name) % 90000));
            Add(artist, "mbid", QString());
            Add(artist, "url", base + "/lastfm/music/" + QUrl::toPercentEncoding(name));
            Add(artist, "streamable", "0");
            // Size name as reported in the reply, paired with the folder used in the picture's
            // address.
            const std::pair<const char*, const char*> sizes[] = {{"small", "34s"},
                                                                 {"medium", "64s"},
                                                                 {"large", "174s"},
                                                                 {"extralarge", "300x300"},
                                                                 {"mega", "600x600"}};
            for (const auto& [sizeName, dimension] : sizes) {
                pugi::xml_node image = Add(
                    artist, "image", base + "/lastfm/i/u/" + dimension + '/' + slug(name) + ".png");
                image.append_attribute("size") = sizeName;
            }
        }
        return lfm(200, doc);
    }

    if (method == "auth.getSession") {
        if (!params.has("token") || !params.has("api_sig"))
            return lfmError(6, "Invalid parameters - Your request is missing a required parameter");
        // The signature is checked before the token is looked up, so a wrongly signed request does
        // not use the token up.
        if (params.text("api_sig") != signature(params, lastFmSecret))
            return lfmError(13, "Invalid method signature supplied");
        // Held until the return, so removing the token and adding the session happen as one step
        // for other threads.
        std::lock_guard lock(mutex);
        // Erasing doubles as the lookup: a token buys one session, and a second exchange gets
        // error 4.
        if (!lastFmTokens.erase(params.text("token")))
            return lfmError(4, "Invalid authentication token supplied");
        const QString key = RandomHex(32);
        sessions[key] = lastFmUser;
        xml::Document doc("lfm");
        doc.root().append_attribute("status") = "ok";
        pugi::xml_node session = doc.root().append_child("session");
        Add(session, "name", lastFmUser);
        Add(session, "key", key);
        Add(session, "subscriber", "0");
        return lfm(200, doc);
    }

    // track.scrobble: a form POST; every attempt is recorded with its outcome.
    Scrobble record{params.text("artist"),
                    params.text("track"),
                    params.text("timestamp"),
                    params.text("sk"),
                    false,
                    0};
    // Stores the refused attempt with its code and builds the matching reply. It takes the lock
    // itself, so it is called with the lock released.
    const auto fail = [&](int code, const QString& message) {
        record.errorCode = code;
        std::lock_guard lock(mutex);
        scrobbles.push_back(record);
        return lfmError(code, message);
    };
    if (!post)
        return fail(3, "Invalid Method - track.scrobble must be posted");
    // The session key is not among the required parameters; a correctly signed request without one
    // goes on to the session check.
    if (!params.has("artist") || !params.has("track") || !params.has("timestamp") ||
        !params.has("api_sig"))
        return fail(6, "Invalid parameters - Your request is missing a required parameter");
    if (params.text("api_sig") != signature(params, lastFmSecret))
        return fail(13, "Invalid method signature supplied");
    // The answer is copied out under a short lock, which is released before fail() can take it
    // again.
    bool knownSession = false;
    {
        std::lock_guard lock(mutex);
        knownSession = sessions.contains(record.sessionKey);
    }
    if (!knownSession)
        return fail(9, "Invalid session key - Please re-authenticate");
    // Set only once every check has passed; errorCode keeps its initial 0.
    record.accepted = true;
    {
        std::lock_guard lock(mutex);
        scrobbles.push_back(record);
    }
    xml::Document doc("lfm");
    doc.root().append_attribute("status") = "ok";
    pugi::xml_node list = doc.root().append_child("scrobbles");
    // One request carries one scrobble here, so the counts are fixed.
    list.append_attribute("accepted") = "1";
    list.append_attribute("ignored") = "0";
    pugi::xml_node scrobble = list.append_child("scrobble");
    // Add returns the new node, which lets the attribute be attached in the same statement. Track,
    // artist and timestamp echo what was sent.
    Add(scrobble, "track", record.track).append_attribute("corrected") = "0";
    Add(scrobble, "artist", record.artist).append_attribute("corrected") = "0";
    Add(scrobble, "album", QString()).append_attribute("corrected") = "0";
    Add(scrobble, "albumArtist", QString()).append_attribute("corrected") = "0";
    Add(scrobble, "timestamp", record.timestamp);
    Add(scrobble, "ignoredMessage", QString()).append_attribute("code") = "0";
    return lfm(200, doc);
}

} // namespace sandbox
