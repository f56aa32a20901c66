#include "XmlExtractHelper.h"

#include "UserData.h"
#include "XmlReading.h"
#include "XmlSchemaValues.h"

#include <cmath>
#include <ctime>
#include <limits>
#include <unordered_map>
#include <vector>

namespace SDK {

using Data::AudioTrackList;
using Data::AudioTracks;

namespace Detail {

// The author records of one kind in a reply.
struct AuthorIndex {
    static constexpr size_t none = std::numeric_limits<size_t>::max();
    // Document-order position of the first record without its identifier child.
    size_t firstWithoutId = none;
    struct Entry {
        size_t position;
        pugi::xml_node element;
    };
    // Identifier as compared (a group's with '-' before it) to its first record.
    std::unordered_map<std::string, Entry> firstById;
};

// A wall or news reply with lookup tables of its author records ("user" and "group"
// at any depth), built on first use so that each post's author costs one lookup
// instead of a walk over the whole reply.
class PostReply {
public:
    ParsedXml xml;

    const AuthorIndex& users() const { return index(m_users, "user", "uid", ""); }
    const AuthorIndex& groups() const { return index(m_groups, "group", "gid", "-"); }

private:
    const AuthorIndex& index(std::optional<AuthorIndex>& cached, const char* element,
                             const char* idName, const char* idPrefix) const {
        if (cached)
            return *cached;
        AuthorIndex& built = cached.emplace();
        size_t position = 0;
        std::string scratch;
        forEachDescendant(xml.document, element, [&](pugi::xml_node record) {
            const size_t here = position++;
            const pugi::xml_node id = firstChild(record, idName);
            if (!id) {
                if (built.firstWithoutId == AuthorIndex::none)
                    built.firstWithoutId = here;
                return;
            }
            std::string key = idPrefix;
            key += textView(id, scratch);
            built.firstById.try_emplace(std::move(key), AuthorIndex::Entry{here, record});
        });
        return built;
    }

    mutable std::optional<AuthorIndex> m_users;
    mutable std::optional<AuthorIndex> m_groups;
};

} // namespace Detail

namespace {

using Detail::firstChild;
using Detail::forEachDescendant;
using Detail::textView;
using Detail::toQString;

const QString unknownSource = QStringLiteral("Неизвестный источник");

// The text of the first child named `name`; absent when there is none.
OptionalText childText(pugi::xml_node parent, const char* name, std::string& scratch) {
    const pugi::xml_node child = firstChild(parent, name);
    if (!child)
        return std::nullopt;
    return toQString(textView(child, scratch));
}

// The text of the first child named `name` among `elements`, taken in their order.
OptionalText firstTextAmong(const std::vector<pugi::xml_node>& elements, const char* name,
                            std::string& scratch) {
    for (const pugi::xml_node element : elements)
        if (OptionalText text = childText(element, name, scratch))
            return text;
    return std::nullopt;
}

// The six fields of an "audio" element, or absent when one is missing or the duration
// is not a whole number.
struct TrackFields {
    QString aid, owner_id, artist, title, duration, url;
};

std::optional<TrackFields> readTrack(pugi::xml_node audio, std::string& scratch) {
    OptionalText aid = childText(audio, "aid", scratch);
    OptionalText owner = childText(audio, "owner_id", scratch);
    OptionalText artist = childText(audio, "artist", scratch);
    OptionalText title = childText(audio, "title", scratch);
    OptionalText seconds = childText(audio, "duration", scratch);
    OptionalText url = childText(audio, "url", scratch);
    if (!aid || !owner || !artist || !title || !seconds || !url)
        return std::nullopt;
    OptionalText duration = XmlExtractHelper::durationEdit(*seconds);
    if (!duration)
        return std::nullopt;
    return TrackFields{std::move(*aid),   std::move(*owner),    std::move(*artist),
                       std::move(*title), std::move(*duration), std::move(*url)};
}

std::shared_ptr<AudioTracks> makeTrack(TrackFields&& fields) {
    auto track = AudioTracks::create();
    track->aid = std::move(fields.aid);
    track->owner_id = std::move(fields.owner_id);
    track->artist = std::move(fields.artist);
    track->title = std::move(fields.title);
    track->duration = std::move(fields.duration);
    track->url = std::move(fields.url);
    return track;
}

// Milliseconds since 1970 for a count of seconds, rounded; absent for a count that is
// not finite or leaves 0001-01-01 00:00:00 to 9999-12-31 23:59:59.999 UTC.
std::optional<qint64> unixMilliseconds(double seconds) {
    constexpr double earliestMs = -62135596800000.0;
    constexpr double latestMs = 253402300799999.0;
    if (!std::isfinite(seconds))
        return std::nullopt;
    const double ms = std::round(seconds * 1000.0);
    if (ms < earliestMs || ms > latestMs)
        return std::nullopt;
    return static_cast<qint64>(ms);
}

void appendTwoDigits(QString& text, int n) {
    text += QLatin1Char(char('0' + n / 10));
    text += QLatin1Char(char('0' + n % 10));
}

// "d.MM в H:mm" of the instant in the local time zone, as UnixTimeStampToDateTime
// gives it. Read straight from the C library: the zone is looked up once per reply
// (tzset) rather than once per post.
OptionalText formatPostDate(double seconds) {
    const std::optional<qint64> ms = unixMilliseconds(seconds);
    if (!ms)
        return std::nullopt;
    const std::time_t instant = static_cast<std::time_t>(
        *ms >= 0 ? *ms / 1000 : -((-*ms + 999) / 1000)); // floor to whole seconds
    std::tm local{};
    if (!localtime_r(&instant, &local))
        return std::nullopt;
    QString text;
    text.reserve(14);
    text += QString::number(local.tm_mday);
    text += QLatin1Char('.');
    appendTwoDigits(text, local.tm_mon + 1);
    text += QStringLiteral(" в ");
    text += QString::number(local.tm_hour);
    text += QLatin1Char(':');
    appendTwoDigits(text, local.tm_min);
    return text;
}

// The record's name fields joined by a blank; absent when one is missing.
OptionalText authorName(pugi::xml_node record, const char* first, const char* last) {
    std::string scratch;
    OptionalText firstName = childText(record, first, scratch);
    if (!firstName)
        return std::nullopt;
    if (!last)
        return firstName;
    OptionalText lastName = childText(record, last, scratch);
    if (!lastName)
        return std::nullopt;
    return *firstName + QLatin1Char(' ') + *lastName;
}

// The lookup shared by both author kinds: the first record whose identifier matches,
// unless a record without identifier comes before it.
OptionalText findAuthor(const Detail::AuthorIndex& index, const QString& id, const char* first,
                        const char* last) {
    const auto found = index.firstById.find(id.toStdString());
    const size_t position =
        found == index.firstById.end() ? Detail::AuthorIndex::none : found->second.position;
    if (index.firstWithoutId != Detail::AuthorIndex::none && index.firstWithoutId < position)
        return std::nullopt;
    if (found == index.firstById.end())
        return unknownSource;
    return authorName(found->second.element, first, last);
}

} // namespace

OptionalText XmlExtractHelper::durationEdit(const QString& seconds) {
    const std::optional<std::int32_t> value = Detail::parseInteger32(seconds);
    if (!value)
        return std::nullopt;
    const std::int64_t total = *value < 0 ? -static_cast<std::int64_t>(*value) : *value;
    const int secs = static_cast<int>(total % 60);
    const int minutes = static_cast<int>((total / 60) % 60);
    QString text;
    text.reserve(8);
    if (*value < 3600) {
        text += QString::number(minutes);
    } else {
        text += QString::number((total / 3600) % 24);
        text += QLatin1Char(':');
        appendTwoDigits(text, minutes);
    }
    text += QLatin1Char(':');
    appendTwoDigits(text, secs);
    return text;
}

QDateTime XmlExtractHelper::UnixTimeStampToDateTime(double unixTimeStamp) {
    const std::optional<qint64> ms = unixMilliseconds(unixTimeStamp);
    if (!ms)
        return {};
    return QDateTime::fromMSecsSinceEpoch(*ms, Qt::LocalTime);
}

std::optional<AudioTrackList> XmlExtractHelper::AudioExtract(const OptionalText& xmlData) {
    if (!xmlData)
        return std::nullopt;
    Detail::ParsedXml xml;
    if (!Detail::parseText(*xmlData, xml))
        return std::nullopt;
    const OptionalText userId = UserData::userId();
    AudioTrackList tracks;
    std::string scratch;
    forEachDescendant(xml.document, "audio", [&](pugi::xml_node audio) {
        std::optional<TrackFields> fields = readTrack(audio, scratch);
        if (!fields)
            return;
        const bool added = userId && fields->owner_id == *userId;
        auto track = makeTrack(std::move(*fields));
        track->setAdded(added);
        tracks.append(std::move(track));
    });
    return tracks;
}

std::optional<AudioTrackList> XmlExtractHelper::ExtractAudioPost(const OptionalText& xmlData) {
    return extractPosts(xmlData, "post", "from_id");
}

std::optional<AudioTrackList> XmlExtractHelper::ExtractAudioNews(const OptionalText& xmlData) {
    return extractPosts(xmlData, "item", "source_id");
}

std::optional<AudioTrackList> XmlExtractHelper::extractPosts(const OptionalText& xmlData,
                                                             const char* postName,
                                                             const char* authorIdName) {
    if (!xmlData)
        return std::nullopt;
    Detail::PostReply reply;
    if (!Detail::parseText(*xmlData, reply.xml))
        return std::nullopt;
    tzset(); // the zone as it is now, for every post of this reply
    AudioTrackList tracks;
    std::string scratch;
    forEachDescendant(reply.xml.document, postName, [&](pugi::xml_node post) {
        // Any failure below ends this post; what it already gave stays.
        const pugi::xml_node dateNode = firstChild(post, "date");
        if (!dateNode)
            return;
        const std::optional<double> seconds =
            Detail::parseSchemaDouble(textView(dateNode, scratch));
        if (!seconds)
            return;
        const OptionalText date = formatPostDate(*seconds);
        if (!date)
            return;

        const OptionalText id = childText(post, authorIdName, scratch);
        if (!id || id->isEmpty())
            return;
        const OptionalText author = id->startsWith(QLatin1Char('-')) ? GetGroupByPost(reply, *id)
                                                                     : GetUserByPost(reply, *id);
        if (!author)
            return;
        const QString postText = *author + QLatin1Char(' ') + *date;

        forEachDescendant(post, "audio", [&](pugi::xml_node audio) {
            std::optional<TrackFields> fields = readTrack(audio, scratch);
            if (!fields)
                return false;
            auto track = makeTrack(std::move(*fields));
            track->post = postText;
            tracks.append(std::move(track));
            return true;
        });
    });
    return tracks;
}

OptionalText XmlExtractHelper::GetUserByPost(const Detail::PostReply& reply, const QString& id) {
    return findAuthor(reply.users(), id, "first_name", "last_name");
}

OptionalText XmlExtractHelper::GetGroupByPost(const Detail::PostReply& reply, const QString& id) {
    return findAuthor(reply.groups(), id, "name", nullptr);
}

std::optional<XmlExtractHelper::FriendList>
XmlExtractHelper::FriendsExtract(const OptionalText& xmlData) {
    if (!xmlData)
        return std::nullopt;
    Detail::ParsedXml xml;
    if (!Detail::parseText(*xmlData, xml))
        return std::nullopt;
    FriendList friends;
    std::string scratch;
    forEachDescendant(xml.document, "user", [&](pugi::xml_node user) {
        OptionalText uid = childText(user, "uid", scratch);
        OptionalText first = childText(user, "first_name", scratch);
        OptionalText last = childText(user, "last_name", scratch);
        OptionalText photo = childText(user, "photo_200", scratch);
        if (!uid || !first || !last || !photo)
            return;
        friends.append({std::move(uid), *first + QLatin1Char(' ') + *last, std::move(photo)});
    });
    return friends;
}

std::optional<XmlExtractHelper::GroupList>
XmlExtractHelper::GroupsExtract(const OptionalText& xmlData) {
    if (!xmlData)
        return std::nullopt;
    Detail::ParsedXml xml;
    if (!Detail::parseText(*xmlData, xml))
        return std::nullopt;
    const pugi::xml_node root = xml.document.document_element();
    if (std::strcmp(root.name(), "response") != 0)
        return std::nullopt;

    // The elements of each distinct gid, in the order of the gid's first occurrence.
    std::vector<std::pair<QString, std::vector<pugi::xml_node>>> byGid;
    std::unordered_map<std::string, size_t> indexOfGid;
    std::string scratch;
    for (pugi::xml_node group = root.first_child(); group; group = group.next_sibling()) {
        if (!Detail::hasName(group, "group"))
            continue;
        const pugi::xml_node gid = firstChild(group, "gid");
        if (!gid)
            return std::nullopt;
        const std::string_view key = textView(gid, scratch);
        const auto [it, inserted] = indexOfGid.try_emplace(std::string(key), byGid.size());
        if (inserted)
            byGid.push_back({toQString(key), {}});
        byGid[it->second].second.push_back(group);
    }

    GroupList groups;
    groups.reserve(static_cast<qsizetype>(byGid.size()));
    for (const auto& [gid, elements] : byGid) {
        OptionalText name = firstTextAmong(elements, "name", scratch);
        OptionalText photo = firstTextAmong(elements, "photo_200", scratch);
        if (!name || !photo)
            return std::nullopt;
        groups.append({QLatin1Char('-') + gid, std::move(name), std::move(photo)});
    }
    return groups;
}

std::optional<XmlExtractHelper::AlbumList>
XmlExtractHelper::AlbomsExtract(const OptionalText& xmlData) {
    if (!xmlData)
        return std::nullopt;
    Detail::ParsedXml xml;
    if (!Detail::parseText(*xmlData, xml))
        return std::nullopt;
    // The all-tracks choice comes first; its absent id leaves out the album filter.
    AlbumList albums;
    albums.append({std::nullopt, std::nullopt, QStringLiteral("все")});
    std::string scratch;
    forEachDescendant(xml.document, "album", [&](pugi::xml_node album) {
        OptionalText owner = childText(album, "owner_id", scratch);
        OptionalText id = childText(album, "album_id", scratch);
        OptionalText title = childText(album, "title", scratch);
        if (!owner || !id || !title)
            return;
        albums.append({std::move(id), std::move(owner), std::move(title)});
    });
    return albums;
}

void XmlExtractHelper::UserInfoExtract(const OptionalText& xmlData) {
    if (!xmlData)
        return;
    Detail::ParsedXml xml;
    if (!Detail::parseText(*xmlData, xml))
        return;
    std::vector<pugi::xml_node> users;
    forEachDescendant(xml.document, "user", [&](pugi::xml_node user) { users.push_back(user); });
    std::string scratch;
    const OptionalText first = firstTextAmong(users, "first_name", scratch);
    if (!first)
        return;
    const OptionalText last = firstTextAmong(users, "last_name", scratch);
    if (!last)
        return;
    UserData::setName(*first + QLatin1Char(' ') + *last);
    if (const OptionalText photo = firstTextAmong(users, "photo_100", scratch))
        UserData::setPhoto(photo);
}

OptionalText XmlExtractHelper::ExtractTrackImageUrl(const OptionalText& xmlData) {
    if (!xmlData)
        return std::nullopt;
    // Prefixed names would trouble a namespace-aware reader, which is why the reply's
    // ':' are read as '_'. This parser takes names as plain text and treats both
    // characters alike, so it reads the reply as it stands: the same elements and
    // attributes match, and the address keeps its own ':' and '_'.
    Detail::ParsedXml xml;
    if (!Detail::parseText(*xmlData, xml))
        return std::nullopt;
    OptionalText result;
    forEachDescendant(xml.document, "image", [&](pugi::xml_node image) {
        const pugi::xml_attribute size = image.attribute("size");
        if (!size)
            return false;
        if (std::strcmp(size.value(), "mega") != 0)
            return true;
        result = Detail::textContent(image);
        return false;
    });
    return result;
}

} // namespace SDK
