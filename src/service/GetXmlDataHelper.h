#pragma once

#include "platform/Text.h"

#include <QStringList>

namespace SDK {

using platform::OptionalText;

// The client of the Ormelo REST interface: one blocking GET per remote method, the
// reply returned as text, or absent on any failure. The token and user identifier are
// read from UserData when each request is built. Safe to call from any thread.
class GetXmlDataHelper {
public:
    static OptionalText GetUserInfo();
    static OptionalText GetAudioContent(const QString& owner, const OptionalText& album);
    static OptionalText GetFriendsContent();
    static OptionalText GetGroupsContent();
    static OptionalText GetSearchContent(const QString& q);
    static OptionalText GetMarksPostContent();
    static OptionalText GetWallPostContent(const QString& str);
    static OptionalText GetNewsPostContent();
    static OptionalText GetRecomendedAudioContent();
    static OptionalText GetPopularAudioContent();
    // Restores an own track (owner is the user) or adds another's; the identifier of
    // the track in the user's list, or absent on failure.
    static OptionalText AddAudio(const QString& aid, const QString& owner);
    // True only when the service answered with a "response" document.
    static bool DeleteAudio(const QString& aid, const QString& owner);
    static OptionalText GetAlbomID(const QString& owner);
    // Last.fm artist search in this family's form (sends the artist only).
    static OptionalText GetAudioPage(const QString& title, const QString& artist);

    // The address for `method` ("audio.get.xml") with `queryTemplate` filled: each {n}
    // receives values[n], percent-encoded as a query value. Public for the tests.
    static QString BuildAddress(const QString& queryTemplate, const QStringList& values);
};

} // namespace SDK
