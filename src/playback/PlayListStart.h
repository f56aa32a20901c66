#pragma once

#include "service/AudioTracks.h"

namespace Zandole::Helpers {

// Starts the player on a list a page shows: the tracks become the play list
// (Lists::PlayList) and the player's playlist, and playback begins.

// Plays `tracks` from `track`. The player keeps 300 records, so the play list is the
// window of 300 around the track: from the track on when enough follow it, otherwise
// the last 300. Throws when the track did not make it into the playlist.
void PlayTracksFrom(SDK::Data::AudioTrackList tracks, const SDK::Data::AudioTracksPtr& track);

// Plays `tracks` from the first; false when nothing made it into the playlist.
bool PlayTracksFromStart(const SDK::Data::AudioTrackList& tracks);

} // namespace Zandole::Helpers
