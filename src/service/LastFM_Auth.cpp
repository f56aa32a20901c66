/*
 * Builds the addresses, signatures and form fields of the Last.fm protocol, sends them through
 * HttpClient and reads the XML replies. Sign-in has a fixed order: AuthorizationPageAddress gives
 * the page to show, OnNavigationStarting takes the token from the callback, RequestSession signs
 * and asks for a session, and ReadSessionReply puts the result into the account. Scrobbling runs
 * from Timestamp through ScrobbleForm to IsAccepted. The functions keep no state of their own;
 * what lasts is written to the LastFmAcc passed in.
 */
#include "LastFM_Auth.h"

#include "LastFmAcc.h"
#include "XmlExtractHelper.h"
#include "XmlReading.h"
#include "platform/Configuration.h"
#include "platform/HttpClient.h"
#include "platform/WebAddress.h"

#include <QCryptographicHash>

namespace SDK {

using platform::Configuration;
using platform::HttpClient;
using platform::OptionalText;
using platform::WebAddress;

namespace {

using Detail::hasName;
using Detail::ParsedXml;

// The first element named `name` at any depth, in document order.
pugi::xml_node firstElement(const pugi::xml_document& document, const char* name) {
    // pugixml returns an empty node when nothing matches, so callers test the result before using
    // it.
    return document.find_node([name](const pugi::xml_node& node) { return hasName(node, name); });
}

} // namespace

QString LastFM_Auth::LASTFM_AUTH() {
    return Configuration::Current().lastFmAuthPage;
}

QString LastFM_Auth::REDIRECT_URI() {
    return Configuration::Current().lastFmRedirectUri;
}

QString LastFM_Auth::API_KEY() {
    return Configuration::Current().lastFmApiKey;
}

QString LastFM_Auth::SECRET() {
    return Configuration::Current().lastFmSecret;
}

QString LastFM_Auth::ComputeMD5(const QString& str) {
    return QString::fromLatin1(
        QCryptographicHash::hash(str.toUtf8(), QCryptographicHash::Md5).toHex());
}

// The multi-argument arg() fills all three markers in one pass, so a percent sequence inside a
// configured value is not taken for a marker.
QString LastFM_Auth::AuthorizationPageAddress() {
    return QStringLiteral("%1&api_key=%2&cb=%3").arg(LASTFM_AUTH(), API_KEY(), REDIRECT_URI());
}

LastFM_Auth::CallbackNavigation LastFM_Auth::OnNavigationStarting(const QString& absoluteAddress) {
    CallbackNavigation result;
    const QString callback = REDIRECT_URI();
    // Any other page returns the defaults, with cancel false, and the view goes on. For a
    // callback, the token is everything after the first '=': "?token=ab=c" gives "ab=c".
    if (!WebAddress::StartsWith(absoluteAddress, callback))
        return result;
    result.isCallback = true;
    // An address without '=' hands over the whole address; the session request with
    // it then fails and the account stays as it was.
    result.token = absoluteAddress.mid(absoluteAddress.indexOf('=') + 1);
    result.cancel = true;
    return result;
}

// Last.fm's signing rule runs the names and values together, sorted by name, and appends the
// secret. With key K, token T and secret S the hashed text is
// "api_keyKmethodauth.getSessiontokenTS". The token is signed raw, although RequestSession
// percent-encodes it in the address.
QString LastFM_Auth::SessionSignature(const QString& token) {
    return ComputeMD5(
        QStringLiteral("api_key%1methodauth.getSessiontoken%2%3").arg(API_KEY(), token, SECRET()));
}

OptionalText LastFM_Auth::RequestSession(const QString& token, LastFmAcc& account) {
    // Must come before the address is built, because the address reads the signature back from the
    // account.
    account.setSig(SessionSignature(token));
    const QString address = Configuration::Current().lastFmService +
                            QStringLiteral("?method=auth.getSession&token=") +
                            HttpClient::EncodeQueryValue(token) + QStringLiteral("&api_key=") +
                            API_KEY() + QStringLiteral("&api_sig=") + account.sig();
    return HttpClient::Get(address);
}

void LastFM_Auth::ReadSessionReply(const OptionalText& reply, LastFmAcc& account) {
    ParsedXml parsed;
    if (!reply || !Detail::parseText(*reply, parsed))
        return;
    // Both nodes are handles into `parsed`, which has to stay alive until their text is copied
    // out.
    const pugi::xml_node name = firstElement(parsed.document, "name");
    if (!name)
        return;
    account.setName(Detail::textContent(name));
    const pugi::xml_node key = firstElement(parsed.document, "key");
    // The name is already stored here; a reply without a "key" leaves the earlier session key in
    // place.
    if (key)
        account.setKey(Detail::textContent(key));
}

QString LastFM_Auth::Timestamp(const QDateTime& now) {
    // Integer division of the milliseconds truncates toward zero, also before 1970.
    const qint64 seconds = now.toMSecsSinceEpoch() / 1000;
    // A time of 1700000000999 ms gives "1700000000", and -1500 ms gives "-1".
    return QString::number(static_cast<qint32>(seconds));
}

// The same rule as in SessionSignature: the six names stand in alphabetical order, then the
// secret. A field added to ScrobbleForm must also be added here at its sorted place, or the
// service rejects the signature.
QString LastFM_Auth::ScrobbleSignature(const QString& artist, const QString& sk,
                                       const QString& timestamp, const QString& title) {
    return ComputeMD5(
        QStringLiteral("api_key%1artist%2methodtrack.scrobblesk%3timestamp%4track%5%6")
            .arg(API_KEY(), artist, sk, timestamp, title, SECRET()));
}

LastFM_Auth::FormFields LastFM_Auth::ScrobbleForm(const QString& title, const QString& artist,
                                                  const QString& sk, const QString& timestamp) {
    // The signature covers the six other fields, so it is computed from the very strings that are
    // sent.
    return {
        {QStringLiteral("api_key"), API_KEY()},
        {QStringLiteral("api_sig"), ScrobbleSignature(artist, sk, timestamp, title)},
        {QStringLiteral("artist"), artist},
        {QStringLiteral("method"), QStringLiteral("track.scrobble")},
        {QStringLiteral("sk"), sk},
        {QStringLiteral("timestamp"), timestamp},
        {QStringLiteral("track"), title},
    };
}

bool LastFM_Auth::Scrobble(const QString& title, const QString& artist, const QString& sk,
                           const QDateTime& now) {
    // The time is turned into text once, so the signed and the sent timestamp cannot differ.
    const FormFields form = ScrobbleForm(title, artist, sk, Timestamp(now));
    return IsAccepted(HttpClient::PostForm(Configuration::Current().lastFmService, form));
}

bool LastFM_Auth::IsAccepted(const OptionalText& reply) {
    ParsedXml parsed;
    if (!reply || !Detail::parseText(*reply, parsed))
        return false;
    const pugi::xml_node root = parsed.document.document_element();
    // A missing status reads as an empty string in pugixml and so fails the comparison just as
    // "failed" does.
    return hasName(root, "lfm") && qstrcmp(root.attribute("status").value(), "ok") == 0;
}

// This read-only method needs the API key but no signature.
OptionalText LastFM_Auth::ArtistSearch(const QString& artist) {
    return HttpClient::Get(
        Configuration::Current().lastFmService + QStringLiteral("?method=artist.search&artist=") +
        HttpClient::EncodeQueryValue(artist) + QStringLiteral("&limit=1&api_key=") + API_KEY());
}

OptionalText LastFM_Auth::ArtistImageUrl(const QString& artist) {
    return XmlExtractHelper::ExtractTrackImageUrl(ArtistSearch(artist));
}

} // namespace SDK
