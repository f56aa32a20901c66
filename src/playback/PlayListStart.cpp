/*
 * Makes a track list the play list and the player's playlist, moves to the wanted entry and starts
 * playback. Both entry points share one helper, and they fetch the playlist only after it has run,
 * because SetPlayList replaces that object.
 */
#include "PlayListStart.h"

#include "MediaPlayerHelper.h"
#include "service/Constants.h"
#include "service/Lists.h"

namespace Zandole::Helpers {

using SDK::Data::AudioTrackList;
using SDK::Data::AudioTracksPtr;
using Strings::PlayerKeys;

namespace {

// The player keeps the first 300 records of the list it is given.
constexpr qsizetype playerWindow = 300;

void makePlayList(const AudioTrackList& tracks) {
    Data::Lists::PlayList().assign(tracks);
    MediaPlayerHelper::InitializationPlayer();
    MediaPlayerHelper::SetPlayList(Data::Lists::PlayList().snapshot());
}

} // namespace

void PlayTracksFrom(AudioTrackList tracks, const AudioTracksPtr& track) {
    qsizetype i = -1;
    for (qsizetype k = 0; k < tracks.size(); ++k) {
        if (tracks.at(k)->aid == track->aid && tracks.at(k)->title == track->title) {
            i = k;
            break;
        }
    }
    const qsizetype count = tracks.size();
    // With 1000 tracks, index 400 has 600 left, so 400 are dropped and the track comes first;
    // index 800 has 200 left, so 700 are dropped and it lands at 100. An index below 300, or -1
    // for not found, cuts nothing.
    if (i >= playerWindow) {
        if (count - i > playerWindow)
            tracks.remove(0, i);
        else
            tracks.remove(0, count - playerWindow);
    }
    makePlayList(tracks);

    const platform::MediaPlaybackListPtr list = MediaPlayerHelper::playbackList();
    const QList<platform::MediaPlaybackItemPtr> items = list->Items();
    // Searches again in the built playlist, since trimming may have shifted the index.
    int j = -1;
    for (int k = 0; k < items.size(); ++k) {
        const platform::ValueSet& properties = items.at(k)->Source()->CustomProperties();
        if (properties.Text(PlayerKeys::TrackIdKey) == track->aid && properties.Text(PlayerKeys::TitleKey) == track->title) {
            j = k;
            break;
        }
    }
    list->MoveTo(j); // -1 fails: the track did not make it into the playlist
    MediaPlayerHelper::player().Play();
}

// Only moving and playing are guarded; an exception while the playlist is being built still
// reaches the caller.
bool PlayTracksFromStart(const AudioTrackList& tracks) {
    makePlayList(tracks);
    try {
        MediaPlayerHelper::playbackList()->MoveTo(0);
        MediaPlayerHelper::player().Play();
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace Zandole::Helpers
