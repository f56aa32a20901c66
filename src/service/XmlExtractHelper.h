#pragma once

#include "AudioTracks.h"

#include <QDateTime>
#include <QList>
#include <optional>

namespace SDK {

using platform::OptionalText;

namespace Detail {
class PostReply;
}

// Turns the XML replies of the REST client into records, fills the account's name and
// picture, and picks the artist image address out of a Last.fm artist search.
//
// Stateless: every operation is static, synchronous and runs on the caller's thread
// (the pages call them on worker tasks). None throws. An absent reply text gives an
// absent result before anything is parsed; a text that is not XML gives an absent
// result; an item that lacks one of its fields is left out of the list (the lists
// below say where a failure ends more than the item).
class XmlExtractHelper {
public:
    using FriendList = QList<Data::Friends>;
    using GroupList = QList<Data::Groups>;
    using AlbumList = QList<Data::Album>;

    // Every "audio" element at any depth, in document order; `Added` tells whether the
    // track's owner is the signed-in user. An element without one of "aid", "owner_id",
    // "artist", "title", "duration", "url", or with a duration that is not a whole
    // number, is left out.
    static std::optional<Data::AudioTrackList> AudioExtract(const OptionalText& xmlData);

    // The audio of every "post" element at any depth (reposted audio nested in a post
    // counts too); each track's `post` is the author's name, one blank and the post's
    // local date "d.MM в H:mm". A failure inside a post ends that post only: the
    // tracks already taken from it stay.
    static std::optional<Data::AudioTrackList> ExtractAudioPost(const OptionalText& xmlData);
    // As ExtractAudioPost for the news feed: "item" for "post", "source_id" for "from_id".
    static std::optional<Data::AudioTrackList> ExtractAudioNews(const OptionalText& xmlData);

    // Every "user" element at any depth with "uid", "first_name", "last_name" and
    // "photo_200".
    static std::optional<FriendList> FriendsExtract(const OptionalText& xmlData);

    // The "group" children of the root "response", one record per distinct gid in the
    // order of first occurrence, `gid` in the negative owner form ("-" + gid). All or
    // nothing: any missing part gives an absent result.
    static std::optional<GroupList> GroupsExtract(const OptionalText& xmlData);

    // The all-tracks entry "все" (absent id and owner) followed by every "album" element
    // at any depth with "owner_id", "album_id" and "title".
    static std::optional<AlbumList> AlbomsExtract(const OptionalText& xmlData);

    // Sets UserData's name (first "first_name" and first "last_name" of the "user"
    // elements, joined by a blank) and then its photo (first "photo_100"). A failure
    // stops silently, keeping what was already set.
    static void UserInfoExtract(const OptionalText& xmlData);

    // The text of the first "image" element whose "size" is "mega", exactly as the
    // reply holds it. Absent when there is none, or when an "image" without "size"
    // comes first.
    static OptionalText ExtractTrackImageUrl(const OptionalText& xmlData);

    // 1970-01-01 00:00:00 UTC plus `unixTimeStamp` seconds, in the local time zone.
    // Invalid for a count that is not finite or leaves the years 1 to 9999.
    static QDateTime UnixTimeStampToDateTime(double unixTimeStamp);

    // The display form of a duration given in seconds as a signed 32-bit decimal
    // number (surrounding white space and a sign allowed): "m:ss" below one hour,
    // "h:mm:ss" from one hour on, hours counted within a day (25 hours show 1:00:00).
    // A negative count shows its magnitude's minutes and seconds. Absent when the text
    // is not such a number.
    static OptionalText durationEdit(const QString& seconds);

private:
    // The author lookups of the post parsers: the name of the user (or, for an id that
    // starts with '-', the group) with that id, "Неизвестный источник" when there is
    // none; absent when the reply's author records are incomplete, which fails the
    // calling post.
    static OptionalText GetUserByPost(const Detail::PostReply& reply, const QString& id);
    static OptionalText GetGroupByPost(const Detail::PostReply& reply, const QString& id);

    static std::optional<Data::AudioTrackList>
    extractPosts(const OptionalText& xmlData, const char* postName, const char* authorIdName);
};

} // namespace SDK
