/*
 * Guards each track list with its own mutex, held for one operation at a time, and creates the
 * application's lists on first use. Two calls in a row are not atomic together: a list may change
 * between size() and snapshot().
 */
#include "Lists.h"

namespace Data {

AudioTrackList SharedTrackList::snapshot() const {
    // The returned copy is complete before the guard releases the lock.
    std::lock_guard lock(m_mutex);
    return m_tracks;
}

void SharedTrackList::assign(AudioTrackList tracks) {
    std::lock_guard lock(m_mutex);
    m_tracks = std::move(tracks);
}

void SharedTrackList::append(const AudioTracksPtr& track) {
    std::lock_guard lock(m_mutex);
    m_tracks.append(track);
}

bool SharedTrackList::removeOne(const AudioTracksPtr& track) {
    std::lock_guard lock(m_mutex);
    return m_tracks.removeOne(track);
}

void SharedTrackList::clear() {
    std::lock_guard lock(m_mutex);
    m_tracks.clear();
}

qsizetype SharedTrackList::size() const {
    std::lock_guard lock(m_mutex);
    return m_tracks.size();
}

SharedTrackList& Lists::MyAudio() {
    static SharedTrackList list;
    return list;
}

SharedTrackList& Lists::LocalTracks() {
    static SharedTrackList list;
    return list;
}

SharedTrackList& Lists::PlayList() {
    static SharedTrackList list;
    return list;
}

TrackCollection& Lists::ActiveDownloads() {
    static TrackCollection collection;
    return collection;
}

} // namespace Data
