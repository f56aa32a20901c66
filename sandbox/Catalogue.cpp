/*
 * Builds a small, fixed social network in memory and answers lookups over it. The constructor
 * fills people, groups, tracks and albums, then the wall posts, and last the bookmark, news,
 * popular and recommended lists, which hold only text keys of posts or tracks. A key joins an
 * owner id and an item id with an underscore, and groups own things under a negative id. The
 * lookups scan a list in order and return a pointer into it, or null, so such a pointer must not
 * be kept across changes to the list's size.
 */
#include "Catalogue.h"

#include <cmath>

namespace sandbox {
namespace {

constexpr qint64 kNow = 1766827200; // the seed's "now": 2025-12-27 09:20 UTC

// One row of the seed table, kept as plain UTF-8 literals and turned into a Track by the
// constructor.
struct TrackSeed {
    const char* owner;
    const char* aid;
    const char* artist;
    const char* title;
    int duration;
    const char* album;
};

// Row order matters: frequency() derives a tone from a track's position, and the user's own tracks
// (owner 100) come first. An empty album means the track belongs to none.
const TrackSeed kTracks[] = {
    {"100", "1001", "Neon Harbor", "Midnight Drive", 4, "11"},
    {"100", "1002", "Neon Harbor", "Coastline", 5, "11"},
    {"100", "1003", "Сухие листья", "Осень & зима", 4, "12"},
    {"100", "1004", "Сухие листья", "Вечерний звон", 6, "12"},
    {"100", "1005", "Low Tide", "Focus #1", 3, "13"},
    {"100", "1006", "Low Tide", "Focus + Flow", 5, "13"},
    {"100", "1007", "Mira Vale", "Paper Planes", 4, ""},
    {"100", "1008", "Mira Vale", "Long Night (Extended)", 6, ""},
    {"201", "2011", "Orbit Nine", "Satellites", 4, "21"},
    {"201", "2012", "Orbit Nine", "Gravity", 5, "21"},
    {"201", "2013", "Сухие листья", "Первый снег", 3, ""},
    {"202", "2021", "Clara Weiss", "Blue Hour", 5, ""},
    {"202", "2022", "Mira Vale", "Porcelain", 4, ""},
    {"203", "2031", "Дельта", "Горизонт", 4, ""},
    {"203", "2032", "Дельта", "Ветер", 3, ""},
    {"203", "2033", "Neon Harbor", "Harbor Lights", 5, ""},
    {"204", "2041", "Glass Arcade", "Pixel Heart", 4, ""},
    {"204", "2042", "Glass Arcade", "Continue?", 3, ""},
    {"-301", "3011", "Neon Harbor", "Night City", 5, "31"},
    {"-301", "3012", "Glass Arcade", "Insert Coin", 4, ""},
    {"-301", "3013", "Orbit Nine", "Retrograde", 6, "31"},
    {"-302", "3021", "Дельта", "Кадр за кадром", 4, ""},
    {"-302", "3022", "Сухие листья", "Титры", 5, ""},
    {"-303", "3031", "Low Tide", "Rain on Glass", 6, ""},
    {"-303", "3032", "Low Tide", "Warm Tea", 4, ""},
};

} // namespace

Catalogue::Catalogue(const QString& baseUrl)
    : userId("100")
    , m_base(baseUrl) {
    people = {
        {"100", "Анна", "Соколова"},   {"201", "Борис", "Орлов"},  {"202", "Clara", "Weiss"},
        {"203", "Дмитрий", "Лебедев"}, {"204", "Ева", "Морозова"},
    };
    // Person 204 is known and owns tracks but is not a friend, so both cases exist in the data.
    friendIds = {"201", "202", "203"};
    groups = {
        {"301", "Synthwave Daily"},
        {"302", "Кино и музыка"},
        {"303", "Lo-fi Study"},
    };
    for (const TrackSeed& seed : kTracks) {
        Track t;
        t.ownerId = QString::fromUtf8(seed.owner);
        t.aid = QString::fromUtf8(seed.aid);
        t.artist = QString::fromUtf8(seed.artist);
        t.title = QString::fromUtf8(seed.title);
        t.duration = seed.duration;
        t.albumId = QString::fromUtf8(seed.album);
        // The first row gets /audio/100_1001.wav under the base address, so the file name carries
        // the same key that track() looks up.
        t.url = m_base + "/audio/" + Key(t.ownerId, t.aid) + ".wav";
        tracks.append(t);
    }
    albums = {
        {"100", "11", "Road Trip"}, {"100", "12", "Вечер"},         {"100", "13", "Focus"},
        {"201", "21", "Space"},     {"-301", "31", "Best of 2026"},
    };

    // Appends a post dated `ago` seconds before kNow and returns a separate shared copy. A repost
    // holds that copy rather than a pointer into `posts`, whose elements can move as the list
    // grows. The list is not sorted afterwards, so the calls for one wall must run from newest to
    // oldest.
    auto addPost = [this](QString wall, QString id, QString from, qint64 ago, QString text,
                          QStringList audio, std::shared_ptr<const Post> repost = {}) {
        Post p{id, wall, from, kNow - ago, text, audio, repost};
        posts.append(p);
        return std::make_shared<const Post>(p);
    };
    const qint64 hour = 3600, day = 24 * hour;
    // Group walls first, so that reposts can share their posts.
    const auto nightCity = addPost("-301", "71", "-301", 2 * hour, "Ночной эфир",
                                   {Key("-301", "3011"), Key("-301", "3013")});
    addPost("-301", "70", "-301", 2 * day, "Insert coin to continue", {Key("-301", "3012")});
    const auto credits = addPost("-302", "81", "-302", 5 * hour, "Музыка из титров",
                                 {Key("-302", "3021"), Key("-302", "3022")});
    addPost("-303", "91", "-303", 3 * hour, "Rainy day mix",
            {Key("-303", "3031"), Key("-303", "3032")});
    // An author the service no longer knows (a deleted account).
    addPost("-303", "90", "999", 4 * day, "Warm tea for a cold day", {Key("-303", "3032")});

    // A repost has an empty audio list of its own; the tracks are reached through the shared post.
    addPost("100", "3", "100", 1 * hour, "Репост", {}, nightCity);
    addPost("100", "2", "201", 5 * hour, "Тебе понравится", {Key("201", "2011")});
    addPost("100", "1", "100", 1 * day, "Моя подборка на вечер",
            {Key("100", "1003"), Key("100", "1004")});
    addPost("201", "12", "201", 4 * hour, "Новое", {Key("201", "2012"), Key("201", "2013")});
    addPost("201", "11", "202", 3 * day, "Привет!", {Key("202", "2021")});
    addPost("202", "21", "202", 6 * hour, "Porcelain", {Key("202", "2022")});
    addPost("203", "32", "203", 30 * 60, "Дельта вживую", {Key("203", "2031"), Key("203", "2032")});
    addPost("203", "31", "203", 2 * day, "Смотрите", {}, credits);

    // Post keys: 201_12 is post 12 on the wall of 201.
    bookmarks = {"201_12", "-301_70", "-303_90"};
    // Also post keys, ordered by date from 30 minutes old (203_32) to two days old (203_31).
    news = {"203_32", "-301_71", "-303_91", "201_12", "-302_81", "202_21", "203_31"};
    // Track keys from here on. They look just like post keys, so they must go to track(), not
    // post().
    popular = {Key("204", "2041"), Key("-301", "3011"), Key("203", "2031"),
               Key("202", "2021"), Key("-303", "3031"), Key("204", "2042")};
    recommended = {Key("201", "2011"), Key("-301", "3012"), Key("203", "2033"), Key("-303", "3032"),
                   Key("202", "2022")};
}

const Person* Catalogue::person(const QString& uid) const {
    for (const Person& p : people) {
        if (p.uid == uid)
            return &p;
    }
    return nullptr;
}

const Community* Catalogue::community(const QString& gid) const {
    for (const Community& g : groups) {
        if (g.gid == gid)
            return &g;
    }
    return nullptr;
}

const Track* Catalogue::track(const QString& key) const {
    for (const Track& t : tracks) {
        if (Key(t.ownerId, t.aid) == key)
            return &t;
    }
    return nullptr;
}

const Post* Catalogue::post(const QString& key) const {
    for (const Post& p : posts) {
        if (p.key() == key)
            return &p;
    }
    return nullptr;
}

double Catalogue::frequency(const Track& track) const {
    // A track that is not in the list gives -1, which is clamped to 0 and so yields 220 Hz.
    // Position 12 is one octave up, 440 Hz.
    const auto index = tracks.indexOf(track);
    // Semitone steps from A3, so every track sounds different.
    return 220.0 * std::pow(2.0, double(std::max<qsizetype>(index, 0) % 24) / 12.0);
}

QString Catalogue::photo(const QString& who, int size) const {
    // For example, who "u201" with size 50 ends in /photos/u201_50.png.
    return QStringLiteral("%1/photos/%2_%3.png").arg(m_base, who).arg(size);
}

bool Catalogue::knowsOwner(const QString& ownerId) const {
    // Groups store their id without the sign, so "-301" is looked up as "301".
    if (ownerId.startsWith('-'))
        return community(ownerId.mid(1)) != nullptr;
    return person(ownerId) != nullptr;
}

// Ids and keys stay as they are, so lookups and the key lists still work afterwards. Post texts
// are not touched, and a second call adds its suffix after the first one.
void Catalogue::appendToNames(const QString& suffix) {
    for (Person& p : people)
        p.lastName += suffix;
    for (Community& g : groups)
        g.name += suffix;
    for (Track& t : tracks) {
        t.artist += suffix;
        t.title += suffix;
    }
    for (AlbumEntry& a : albums)
        a.title += suffix;
}

} // namespace sandbox
