#pragma once

#include "NowAudio.h"
#include "ScrobbleStatus.h"
#include "platform/DownloadOperationFwd.h"
#include "platform/MediaPlayer.h"
#include "platform/SystemMediaTransportControls.h"
#include "service/AudioTracks.h"

#include <QFuture>
#include <functional>

namespace platform {
class DispatcherTimer;
}

namespace Zandole::Helpers {

using platform::OptionalText;

// The application's one media player and its current playlist, for the whole life of
// the process. Turns a track list into a playlist of at most 300 items, keeps the
// system media controls and the now-playing state in step with the player, and runs the
// one-second timer behind the position display, repeat-one and the scrobble trigger.
//
// Everything here runs on the UI thread except the handlers of the player's and the
// playlist's events, which run on the media event thread and post to the shell's UI
// dispatcher.
class MediaPlayerHelper {
public:
    // The current playlist; replaced by a new list on every SetPlayList.
    static platform::MediaPlaybackListPtr playbackList();
    // The one player; without a source (Closed) until the first SetPlayList.
    static platform::MediaPlayer& player();
    // The player's state without making the player: Closed until it exists. Views and
    // list preparation ask this, so the media engine starts only when something plays.
    static platform::MediaPlayerState CurrentState();
    // Sets the volume (0..1) of the player when it exists; a player made later starts
    // with the now-playing volume.
    static void setPlayerVolume(double volume);
    // The one now-playing state; written on the UI thread only.
    static NowAudio& track();
    // True while the user holds a timeline thumb; the timer leaves the display alone.
    static inline bool timelineFocusFlag = false;

    // Prepares the player for a new playlist; attaches the player's handlers and
    // starts the timer on the first call only.
    static void InitializationPlayer();
    // Builds a new playlist from the first 300 tracks and makes it the player's source;
    // does not start playback.
    static void SetPlayList(const SDK::Data::AudioTrackList& audioTracks);

    // Scrobbling, artwork, tile and bitrate of the current track.
    static void Scrobble();
    static ScrobbleStatus TrackScrobble(const OptionalText& title, const OptionalText& artist);

private:
    friend struct MediaPlayerHelperTestAccess;

    static void SetTimer();
    static void playTimer_Tick();
    static void PlaybackList_CurrentItemChanged(const platform::MediaPlaybackListPtr& sender,
                                                const platform::MediaPlaybackItemPtr& newItem);
    static void UpdateNowPlaying(const platform::MediaPlaybackItemPtr& item);
    static void UpdateBitrate(const platform::MediaPlaybackItemPtr& item);
    static void UpdateUVCOnNewTrack(const platform::MediaPlaybackItemPtr& item);
    static void player_CurrentStateChanged(platform::MediaPlayer& sender);
    static void player_BufferingStarted(platform::MediaPlayer& sender);
    static void player_BufferingEnded(platform::MediaPlayer& sender);
    static void UpdateTransportControls(platform::MediaPlayerState state);

    static void GetImage(const OptionalText& title, const OptionalText& artist);
    static QFuture<OptionalText> GetSourceImage(const OptionalText& title,
                                                const OptionalText& artist);
    static void TileUpdate(const QString& s);
    static double BitRateCalc(qint64 length, double duration);

    static inline platform::SystemMediaTransportControls* smtc = nullptr;
    // The last artist-image download.
    static inline platform::DownloadOperationPtr imageDownload;
    static inline platform::DispatcherTimer* playTimer = nullptr;
    static inline bool playerHandlersAttached = false;
    // What the timer calls for a due scrobble; Scrobble unless replaced.
    static inline std::function<void()> scrobbleCall;
};

} // namespace Zandole::Helpers
