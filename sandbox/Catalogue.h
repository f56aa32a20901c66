#pragma once

#include "Sandbox.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace sandbox {

struct Person {
    QString uid;
    QString firstName;
    QString lastName;
};

struct Community {
    QString gid; // positive; as an owner it is written with a leading '-'
    QString name;
};

struct AlbumEntry {
    QString ownerId;
    QString albumId;
    QString title;
};

// A wall post; a repost carries the post it shares.
struct Post {
    QString id;
    QString wallOwner;
    QString fromId;
    qint64 date = 0;
    QString text;
    QStringList audio; // track keys, see Catalogue::Key
    std::shared_ptr<const Post> repost;

    QString key() const { return wallOwner + '_' + id; }
};

// The deterministic seeded content of the service: people, groups, tracks, albums,
// walls, bookmarks, the news feed and the popular and recommended lists.
class Catalogue {
public:
    explicit Catalogue(const QString& baseUrl);

    static QString Key(const QString& ownerId, const QString& aid) { return ownerId + '_' + aid; }

    QString userId;
    QList<Person> people; // the user first, then friends, then other authors
    QStringList friendIds;
    QList<Community> groups; // the user's groups
    QList<Track> tracks;     // every seeded track, the user's own first
    QList<AlbumEntry> albums;
    QList<Post> posts; // every wall, newest first within each wall
    QStringList bookmarks;
    QStringList news;
    QStringList popular;
    QStringList recommended;

    const Person* person(const QString& uid) const;
    const Community* community(const QString& gid) const;
    const Track* track(const QString& key) const;
    const Post* post(const QString& key) const;
    // The tone frequency of a seeded track's file.
    double frequency(const Track& track) const;
    // The address of a picture of `size` pixels of a person ("u" + uid) or group ("g" + gid).
    QString photo(const QString& who, int size) const;
    // Whether `ownerId` is a known person or (negative) group.
    bool knowsOwner(const QString& ownerId) const;
    // Appends `suffix` to every name a view shows: titles, artists, people and groups.
    void appendToNames(const QString& suffix);

private:
    QString m_base;
};

} // namespace sandbox
