#pragma once

#include "platform/MediaSource.h"
#include "service/TrackCollection.h"

#include <QFuture>
#include <QObject>

namespace Zandole::Helpers {

// Prepares the track list a page shows: copies the stored-file state of saved tracks
// into fetched records, puts running downloads in place of their entries and marks the
// playing track. Each track list page owns one; the player marks the playing track in
// the list of the most recently constructed one.
class AudioListHelper : public QObject {
    Q_OBJECT
    Q_PROPERTY(Data::TrackCollection* AudioTracks READ audioTracksModel CONSTANT)

public:
    explicit AudioListHelper(QObject* parent = nullptr);
    ~AudioListHelper() override;

    // The page's observable list.
    Data::TrackCollection& AudioTracks() { return *audioTracks; }

    // Index in AudioTracks of the entry marked as playing; -1 when none.
    int PlaybackIndex = -1;

    // Refills AudioTracks from `tracks`; with `b`, the saved tracks' stored files and the
    // running downloads are taken in. Finishes on the UI thread once the list is ready;
    // a failure reaches the caller through the future. A later call wins: an earlier one
    // still waiting for its worker then finishes without touching the list.
    QFuture<void> PreparationTrackList(const SDK::Data::AudioTrackList& tracks, bool b);

    // Marks the entry of `item` as playing in the most recent instance's list; with `b`
    // the previous mark is cleared.
    static void SetPlayback(const platform::MediaPlaybackItemPtr& item, bool b);

    // Sets the top margin of a list's items (its "itemsTopMargin" property, which the
    // list view binds; the other margins are 0). A top of 0 keeps the current one.
    // std::invalid_argument when the list has no such property.
    static void SetThick(QObject* subListView, double top);

    // The most recently constructed instance; null when there is none.
    static AudioListHelper* MostRecent() { return rootFrame; }

private:
    QFuture<SDK::Data::AudioTrackList> PageLocalResume(const SDK::Data::AudioTrackList& tracks);
    void DownloadResume();
    void FillList(const SDK::Data::AudioTrackList& tracks, bool b);
    Data::TrackCollection* audioTracksModel() const { return audioTracks; }

    Data::TrackCollection* audioTracks;
    // Counts the calls of PreparationTrackList; a continuation fills the list only while
    // its call is the latest.
    quint64 preparation = 0;
    static inline AudioListHelper* rootFrame = nullptr;
};

} // namespace Zandole::Helpers
