#pragma once

#include "TrackCollection.h"

#include <functional>
#include <mutex>

namespace Data {

// A track list that one thread may replace or change while another walks it: every
// access takes the list's lock, and a walk works on a snapshot (records are shared,
// so a snapshot is cheap and sees the same records).
class SharedTrackList {
public:
    AudioTrackList snapshot() const;
    void assign(AudioTrackList tracks);
    void append(const AudioTracksPtr& track);
    bool removeOne(const AudioTracksPtr& track);
    void clear();
    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }

private:
    mutable std::mutex m_mutex;
    AudioTrackList m_tracks;
};

// The application-wide track lists; each exists, empty, from first use to the end of
// the process.
class Lists {
public:
    // The user's own recordings as last loaded (replaced, never changed in place).
    static SharedTrackList& MyAudio();
    // The saved tracks.
    static SharedTrackList& LocalTracks();
    // The tracks last handed to the player.
    static SharedTrackList& PlayList();
    // The running downloads; one instance for the whole process, since views bind to it.
    static TrackCollection& ActiveDownloads();
};

} // namespace Data
