#pragma once

#include "platform/Text.h"

#include <QDateTime>
#include <QString>
#include <utility>
#include <vector>

namespace SDK {

class LastFmAcc;

// The Last.fm protocol: the web authorisation, the session request, the scrobble and
// the artist search, with their MD5 signatures. Addresses, the API key and the shared
// secret come from the configuration in force. Nothing here logs: the signatures, the
// session key and the session request address must never be shown.
class LastFM_Auth {
public:
    using FormFields = std::vector<std::pair<QString, QString>>;

    // The configuration values of the protocol, read from the configuration in force
    // at each call (nothing is compiled in).
    // The web authorisation page, ending in "/api/auth/?".
    static QString LASTFM_AUTH();
    // The loopback callback address the authorisation page returns to.
    static QString REDIRECT_URI();
    // The application's API key.
    static QString API_KEY();
    // The shared secret; only ever hashed, never sent.
    static QString SECRET();

    // The lowercase hexadecimal MD5 of the UTF-8 bytes of `str`.
    static QString ComputeMD5(const QString& str);

    // The web authorisation page with the API key and the loopback callback address.
    static QString AuthorizationPageAddress();

    // What a navigation of the sign-in web view means for the protocol.
    struct CallbackNavigation {
        // The address begins with the callback address: the authorisation is over.
        bool isCallback = false;
        // The token handed over (the text after the first '='); may be empty.
        QString token;
        // The view must not send the navigation: the address carries the token and
        // whatever listens on the loopback address must not receive it.
        bool cancel = false;
    };
    static CallbackNavigation OnNavigationStarting(const QString& absoluteAddress);

    // auth.getSession: the signature for `token`.
    static QString SessionSignature(const QString& token);
    // Stores the signature in `account.sig`, requests the session with the stored
    // value and returns the reply (absent when the request failed).
    static platform::OptionalText RequestSession(const QString& token, LastFmAcc& account);
    // Reads a session reply: the first "name" becomes the account's name, then the
    // first "key" its session key. A reply that is not XML or has no "name" changes
    // nothing.
    static void ReadSessionReply(const platform::OptionalText& reply, LastFmAcc& account);

    // track.scrobble.
    // Whole seconds since the epoch, cut toward zero, as a signed 32-bit decimal.
    static QString Timestamp(const QDateTime& now);
    static QString ScrobbleSignature(const QString& artist, const QString& sk,
                                     const QString& timestamp, const QString& title);
    // The seven form pairs in the order the service is sent them.
    static FormFields ScrobbleForm(const QString& title, const QString& artist, const QString& sk,
                                   const QString& timestamp);
    // Posts the scrobble; true only when the service accepted it.
    static bool Scrobble(const QString& title, const QString& artist, const QString& sk,
                         const QDateTime& now);
    // A reply accepts a scrobble only when it is an "lfm" document whose status is
    // "ok"; failure documents, other text and no reply do not.
    static bool IsAccepted(const platform::OptionalText& reply);

    // artist.search: the reply text for one result (absent when the request failed).
    static platform::OptionalText ArtistSearch(const QString& artist);
    // The address of the artist's "mega" image from the search; absent when the
    // request failed or the reply names none.
    static platform::OptionalText ArtistImageUrl(const QString& artist);
};

} // namespace SDK
