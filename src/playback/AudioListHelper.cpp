/*
 * Fills the list of tracks a page shows and marks the playing one. Fetched tracks can first take
 * over the stored file state of saved records with the same identity; the matching runs on a
 * worker and the copying back on this object's thread. Entries that are being downloaded are then
 * swapped for the download's own track objects, and the playing mark is set last. The mark is
 * always made in the list of the current root helper.
 */
#include "AudioListHelper.h"

#include "Logging.h"
#include "MediaPlayerHelper.h"
#include "service/Constants.h"
#include "service/Lists.h"

#include <QHash>
#include <QtConcurrent>
#include <stdexcept>

namespace Zandole::Helpers {

using SDK::Data::AudioTrackList;
using SDK::Data::AudioTracksPtr;
using Zandole::Strings::PlayerKeys;

namespace {

// A track's identity for matching saved records: identifier and title, absent and
// empty kept apart.
struct TrackKey {
    platform::OptionalText aid;
    platform::OptionalText title;
    bool operator==(const TrackKey&) const = default;
};

size_t hashText(const platform::OptionalText& text, size_t seed) {
    // Absent text mixes a constant into the seed instead of hashing as empty text, in line with
    // the equality, which keeps the two apart.
    return text ? qHash(*text, seed) : seed ^ 0x9e3779b9u;
}

size_t qHash(const TrackKey& key, size_t seed) {
    // The hash of one field seeds the next, so swapping identifier and title normally gives
    // another hash.
    return hashText(key.title, hashText(key.aid, seed));
}

TrackKey keyOf(const AudioTracksPtr& track) {
    return {track->aid, track->title};
}

// For each identity present in both lists: the saved records and the fetched tracks
// carrying it, each in its list's order.
using Matches = QList<std::pair<AudioTrackList, AudioTrackList>>;

Matches findMatches(const AudioTrackList& saved, const AudioTrackList& tracks) {
    // Holds positions in `matches`, not pointers, because the list may move its elements as it
    // grows.
    QHash<TrackKey, qsizetype> groupOf;
    Matches matches;
    groupOf.reserve(tracks.size());
    for (const AudioTracksPtr& track : tracks) {
        auto it = groupOf.constFind(keyOf(track));
        if (it == groupOf.constEnd()) {
            // The size before the append is the new group's index: with two groups present, 2 is
            // stored and emplaceBack then creates element 2.
            it = groupOf.insert(keyOf(track), matches.size());
            matches.emplaceBack();
        }
        matches[*it].second.append(track);
    }
    // Only fetched tracks open groups, so a record without a fetched counterpart is dropped, and a
    // group may end up with no records.
    for (const AudioTracksPtr& record : saved) {
        const auto it = groupOf.constFind(keyOf(record));
        if (it != groupOf.constEnd())
            matches[*it].first.append(record);
    }
    return matches;
}

} // namespace

AudioListHelper::AudioListHelper(QObject* parent)
    : QObject(parent)
    , audioTracks(new Data::TrackCollection(this)) {
    // The newest helper becomes the root. The destructor clears it only if it is still this one,
    // so destroying an older helper leaves a newer root in place.
    rootFrame = this;
}

AudioListHelper::~AudioListHelper() {
    if (rootFrame == this)
        rootFrame = nullptr;
}

QFuture<void> AudioListHelper::PreparationTrackList(const AudioTrackList& tracks, bool b) {
    // Numbers the call so that a late result can be recognised. If call 1 is still matching when
    // call 2 starts, call 1 later finds 2 in `preparation` and adds nothing to the newer list.
    const quint64 call = ++preparation;
    audioTracks->clear();
    if (!b) {
        try {
            FillList(tracks, false);
        } catch (...) {
            // Failures reach the caller through the future here too, as they do on the
            // asynchronous path.
            return QtFuture::makeExceptionalFuture(std::current_exception());
        }
        return QtFuture::makeReadyFuture();
    }
    return PageLocalResume(tracks).then(this, [this, call](const AudioTrackList& resumed) {
        if (call == preparation)
            FillList(resumed, true);
    });
}

void AudioListHelper::FillList(const AudioTrackList& tracks, bool b) {
    for (const AudioTracksPtr& track : tracks) {
        // Only a present but empty address is skipped; a track whose address is absent stays in
        // the list.
        if (track->url && track->url->isEmpty())
            continue;
        // Track objects are shared and may still carry a mark from earlier, so it is cleared
        // before the playing one is set.
        track->setPlaybackStatus(false);
        audioTracks->append(track);
    }
    // Must follow the filling, since it searches the list, and precede SetPlayback, so that the
    // mark lands on the object that stays in the list.
    if (b)
        DownloadResume();
    if (MediaPlayerHelper::CurrentState() != platform::MediaPlayerState::Closed)
        SetPlayback(MediaPlayerHelper::playbackList()->CurrentItem(), false);
}

QFuture<AudioTrackList> AudioListHelper::PageLocalResume(const AudioTrackList& tracks) {
    // The snapshot is taken before the worker starts, so the worker reads its own list of the
    // saved tracks.
    AudioTrackList saved = Data::Lists::LocalTracks().snapshot();
    if (saved.isEmpty())
        return QtFuture::makeReadyFuture<AudioTrackList>(AudioTrackList(tracks));
    // The matching is indexed by identity on a worker task, so its cost follows the
    // lengths of the lists rather than their product. The copies are made back on the
    // UI thread, where the stored-state notifications reach the views.
    return QtConcurrent::run(
               [saved = std::move(saved), tracks] { return findMatches(saved, tracks); })
        .then(this, [tracks](const Matches& matches) {
            // Within one identity the copies run in the order of every saved record
            // against every fetched track, as the full comparison would make them.
            for (const auto& [records, fetched] : matches) {
                // The last record that has a file wins: with records holding f1, none and f2, each
                // track of the group ends with f2.
                for (const AudioTracksPtr& record : records) {
                    for (const AudioTracksPtr& track : fetched) {
                        // Caught for each pair, so one failing copy is logged and the others still
                        // run.
                        try {
                            if (!record->file)
                                continue;
                            track->file = record->file;
                            track->localUri = record->localUri;
                            track->setLocalStatus(record->LocalStatus());
                        } catch (...) {
                            platform::logSwallowedException(
                                lcPlayback(), "copying the stored state of a saved track");
                        }
                    }
                }
            }
            return tracks;
        });
}

void AudioListHelper::DownloadResume() {
    const AudioTrackList downloads = Data::Lists::ActiveDownloads().items();
    for (const AudioTracksPtr& download : downloads) {
        for (qsizetype i = 0; i < audioTracks->count(); ++i) {
            if (audioTracks->at(i)->url == download->url) {
                // The entry becomes the download's own object, so changes the download makes to
                // its track show in this list. Only the first entry with that address is replaced.
                audioTracks->replace(i, download);
                break;
            }
        }
    }
}

void AudioListHelper::SetPlayback(const platform::MediaPlaybackItemPtr& item, bool b) {
    AudioListHelper* root = rootFrame;
    if (!item || !root)
        return;
    const platform::ValueSet& properties = item->Source()->CustomProperties();
    const platform::OptionalText aid = properties.Text(PlayerKeys::TrackIdKey);
    const platform::OptionalText title = properties.Text(PlayerKeys::TitleKey);
    Data::TrackCollection& list = *root->audioTracks;
    int found = -1;
    for (int i = 0; i < list.count(); ++i) {
        // Both fields must agree, and among duplicates the first entry is taken.
        if (list.at(i)->aid == aid && list.at(i)->title == title) {
            found = i;
            break;
        }
    }
    if (found < 0) {
        // With -1 stored, the next call has no previous entry to unmark.
        root->PlaybackIndex = -1;
        return;
    }
    list.at(found)->setPlaybackStatus(true);
    const int previous = root->PlaybackIndex;
    // The index may date from a longer list, so it is checked against the present count: 7 is
    // ignored when 3 tracks remain. Without the comparison to `found`, replaying the same track
    // would remove the mark just set.
    if (b && found != previous && previous >= 0 && previous < list.count())
        list.at(previous)->setPlaybackStatus(false);
    root->PlaybackIndex = found;
}

void AudioListHelper::SetThick(QObject* subListView, double top) {
    static const char* const property = "itemsTopMargin";
    const QVariant current = subListView ? subListView->property(property) : QVariant();
    // A null view and a view without the property both give an invalid value. Setting an
    // undeclared property would only add a dynamic one without any visible effect, so this throws
    // instead.
    if (!current.isValid())
        throw std::invalid_argument("the list has no items top margin");
    // Zero means keeping the present margin, which is then written back unchanged.
    if (top == 0)
        top = current.toDouble();
    subListView->setProperty(property, top);
}

} // namespace Zandole::Helpers
