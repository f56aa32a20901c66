/*
 * Reorders a track list so that tracks with the same key stand together, without headers or gaps
 * between the groups. Both public orders go through one template and differ only in the key
 * function and the comparison of keys. The input list is left unchanged, and the result holds
 * every record of it once.
 */
#include "SourceGrouping.h"

#include <QHash>
#include <algorithm>
#include <numeric>

namespace Zandole {

using SDK::Data::AudioTrackList;
using SDK::Data::AudioTracks;

namespace {

// '@' comes directly before 'A' in code order, so Latin capitals are the first characters to keep
// a group of their own.
constexpr char16_t lastNumberSignUnit = u'@';
constexpr char16_t numberSign = u'#';

// The records of `tracks` group after group: groups in the order `groupBefore` gives,
// ties in the order of first occurrence; inside a group the list's order.
template <typename Key, typename Before>
AudioTrackList grouped(const AudioTrackList& tracks, Key key, Before groupBefore) {
    // The map gives a key's index into keys and groups, which grow together and must stay
    // parallel.
    QHash<QString, qsizetype> groupOf;
    QStringList keys;
    QList<AudioTrackList> groups;
    for (const auto& track : tracks) {
        const QString k = key(*track);
        auto it = groupOf.constFind(k);
        if (it == groupOf.constEnd()) {
            it = groupOf.insert(k, groups.size());
            keys.append(k);
            groups.emplaceBack();
        }
        groups[*it].append(track);
    }
    QList<qsizetype> order(groups.size());
    std::iota(order.begin(), order.end(), 0);
    // Indexes are sorted, not the groups. Keys B, A, B, C give groups B, A, C and the order 1, 0,
    // 2, so both B tracks follow A.
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype a, qsizetype b) { return groupBefore(keys.at(a), keys.at(b)); });
    AudioTrackList result;
    result.reserve(tracks.size());
    for (qsizetype group : order)
        result.append(groups.at(group));
    return result;
}

} // namespace

QString SourceGroups::firstCharacterKey(const AudioTracks& track) {
    if (!track.title || track.title->isEmpty())
        return QString(QChar(numberSign));
    const char16_t unit = track.title->front().unicode();
    return QString(QChar(unit <= lastNumberSignUnit ? numberSign : unit));
}

// A track without an artist shares the group of those with an empty artist text.
QString SourceGroups::artistKey(const AudioTracks& track) { return track.artist.value_or(QString()); }

AudioTrackList SourceGroups::byFirstCharacter(const AudioTrackList& tracks) {
    // Keys are single code units, so text order is code order.
    return grouped(tracks, &firstCharacterKey, [](const QString& a, const QString& b) { return a < b; });
}

AudioTrackList SourceGroups::byArtist(const AudioTrackList& tracks) {
    return grouped(tracks, &artistKey,
                   [](const QString& a, const QString& b) { return QString::localeAwareCompare(a, b) < 0; });
}

} // namespace Zandole
