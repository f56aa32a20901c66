/*
 * Drives playback: builds the playlist, follows the player's events and keeps the now-playing
 * state and the system media controls up to date. InitializationPlayer makes the player, connects
 * its events and starts the timer; SetPlayList fills a new list and hands it to the player. A
 * track's details travel in its source's custom properties, which the item-change handling reads
 * back. Player events and item changes are posted through ShellSeams before they touch the
 * now-playing state, while the timer looks after position, repeat and scrobbling every second.
 */
#include "MediaPlayerHelper.h"

#include "AudioListHelper.h"
#include "ContentLengthProbe.h"
#include "Logging.h"
#include "ShellSeams.h"
#include "platform/ApplicationData.h"
#include "platform/DispatcherTimer.h"
#include "service/Constants.h"
#include "service/NotifyChannel.h"
#include "service/UserData.h"

#include <QCoreApplication>
#include <atomic>
#include <QFuture>

namespace Zandole::Helpers {

using platform::MediaPlaybackItemPtr;
using platform::MediaPlaybackListPtr;
using platform::MediaPlayerState;
using Zandole::Strings::Constants;
using Zandole::Strings::PlayerKeys;

namespace {

// Counts tracks tried, not tracks added: of 350 tracks the first 300 are tried, and if 2 of them
// fail the list holds 298.
constexpr int playlistCap = 300;
const QString playingIcon = QString(QChar(0xE103));
const QString notPlayingIcon = QString(QChar(0xE102));
const QString ownTrackIcon = QString(QChar(0xE0E7));
const QString otherTrackIcon = QString(QChar(0xE109));

// The player's objects, kept for the process. The list and the now-playing state exist
// from first use; the media player (and the media engine behind it) only once something
// plays or asks for it, so start-up does not pay for the engine.
struct PlayerObjects {
    MediaPlaybackListPtr playbackList = platform::MediaPlaybackList::Create();
    NowAudio* track = new NowAudio;
};

// A volume set through the system media controls reaches the now-playing state; one
// set by NowAudio itself is already there (the same value / 100 it gave the player).
void followPlayerVolume(platform::MediaPlayer& player, NowAudio& now) {
    QObject::connect(
        &player, &platform::MediaPlayer::VolumeChanged, &now,
        [&player, &now] {
            // Delivery is queued, so the volume is read when the slot runs and a burst of changes
            // ends at the latest value. A player at 0.5 against a state of 50 is equal and stops
            // here, which keeps the two from echoing each other; 0.25 would be passed on as 25.
            const double volume = player.Volume();
            if (volume != now.Volume() / 100.0)
                now.takePlayerVolume(volume * 100.0);
        },
        Qt::QueuedConnection);
}

PlayerObjects& objects() {
    // Made on first use and never destroyed, so the objects are not torn down at process exit
    // while events may still arrive.
    static PlayerObjects* made = new PlayerObjects;
    return *made;
}

// Tells whether the player exists without making it; null until mediaPlayer has set it up.
std::atomic<platform::MediaPlayer*> madePlayer{nullptr};

platform::MediaPlayer& mediaPlayer() {
    static platform::MediaPlayer* made = [] {
        auto* created = new platform::MediaPlayer;
        // The volume is set before the signal is connected and the pointer is published last, so
        // readers of madePlayer do not meet a player still without its volume.
        created->setVolume(objects().track->Volume() / 100.0);
        followPlayerVolume(*created, *objects().track);
        madePlayer = created;
        return created;
    }();
    return *made;
}

void postToShell(std::function<void()> work) {
    ShellSeams::RunAsync(std::move(work));
}

void setText(platform::ValueSet& properties, const QString& key, const OptionalText& value) {
    // An absent text is not stored; readers take a missing key as absent.
    if (value)
        properties.Insert(key, *value);
}

} // namespace

// Ask again after SetPlayList, which puts a new list in place; a pointer kept from before still
// refers to the old one.
MediaPlaybackListPtr MediaPlayerHelper::playbackList() {
    return objects().playbackList;
}

platform::MediaPlayer& MediaPlayerHelper::player() {
    // Makes the list and the now-playing state first, since the player's set-up takes its volume
    // from that state.
    objects();
    return mediaPlayer();
}

platform::MediaPlayerState MediaPlayerHelper::CurrentState() {
    // Asking for the state must not start the media engine, so the answer is Closed until the
    // player has been made.
    platform::MediaPlayer* made = madePlayer.load();
    return made ? made->CurrentState() : platform::MediaPlayerState::Closed;
}

void MediaPlayerHelper::setPlayerVolume(double volume) {
    // Without a player the value is dropped here; mediaPlayer reads the now-playing volume when it
    // makes one.
    if (platform::MediaPlayer* made = madePlayer.load())
        made->setVolume(volume);
}

NowAudio& MediaPlayerHelper::track() {
    return *objects().track;
}

void MediaPlayerHelper::InitializationPlayer() {
    // Release the old items' sources before a new list is built.
    playbackList()->ClearItems();

    smtc = &player().SystemMediaTransportControls();
    smtc->setIsEnabled(true);
    smtc->setIsPauseEnabled(true);
    smtc->setIsPlayEnabled(true);
    smtc->setIsNextEnabled(true);
    smtc->setIsPreviousEnabled(true);

    // The part above runs on every call, but a second set of connections would handle each event
    // twice, and a second timer would tick beside the first.
    if (playerHandlersAttached)
        return;
    playerHandlersAttached = true;
    platform::MediaPlayer& mediaPlayer = player();
    // The player raises these on the media event thread; the handlers post onwards.
    QObject::connect(
        &mediaPlayer, &platform::MediaPlayer::CurrentStateChanged, &mediaPlayer,
        [&mediaPlayer] { player_CurrentStateChanged(mediaPlayer); }, Qt::DirectConnection);
    QObject::connect(
        &mediaPlayer, &platform::MediaPlayer::BufferingStarted, &mediaPlayer,
        [&mediaPlayer] { player_BufferingStarted(mediaPlayer); }, Qt::DirectConnection);
    QObject::connect(
        &mediaPlayer, &platform::MediaPlayer::BufferingEnded, &mediaPlayer,
        [&mediaPlayer] { player_BufferingEnded(mediaPlayer); }, Qt::DirectConnection);
    SetTimer();
}

void MediaPlayerHelper::SetTimer() {
    playTimer = new platform::DispatcherTimer(QCoreApplication::instance());
    playTimer->setInterval(std::chrono::milliseconds(1000));
    QObject::connect(playTimer, &platform::DispatcherTimer::Tick, playTimer, &playTimer_Tick);
    playTimer->Start();
}

void MediaPlayerHelper::playTimer_Tick() {
    NowAudio& now = track();
    try {
        // While the flag is set, length and position keep their last values, and the tests below
        // work on those.
        if (!timelineFocusFlag) {
            now.setThumbMax(player().NaturalDuration());
            now.setThumbValue(player().Position());
        }

        // Repeat-one restarts the item near its end. The end is only known once the
        // stream has reported its length: a stream still opening (length 0) is left to
        // open instead of being restarted on every tick.
        if (now.Repeat() && now.ThumbMax() > 0 && now.ThumbValue() >= now.ThumbMax() - 1.0) {
            const MediaPlaybackListPtr list = playbackList();
            list->MoveTo(list->CurrentItemIndex());
        }

        // Scrobble once more than half has played; half of an unknown length is not
        // "more than half", so a length of 0 never passes.
        auto& settings = platform::ApplicationData::Current().LocalSettingsContainer();
        const bool scrobbleOn = settings.boolValue(QStringLiteral("scrobble")).value_or(false);
        // Length over position below 2 means past the middle: with 240 s, a position of 120 gives
        // 2 and waits, 121 passes. The status has to leave No after the call, or the next tick
        // would call again; UpdateNowPlaying sets it back for a new item.
        if (scrobbleOn && now.ThumbMax() > 0 && now.ThumbMax() / now.ThumbValue() < 2.0 &&
            now.Scrobbled() == ScrobbleStatus::No) {
            // A scrobbleCall, when set, takes the place of Scrobble.
            if (scrobbleCall)
                scrobbleCall();
            else
                Scrobble();
        }
    } catch (...) {
        platform::logSwallowedException(lcPlayback(), "the player's timer tick");
        // A failing step ends this tick only.
    }
}

void MediaPlayerHelper::SetPlayList(const SDK::Data::AudioTrackList& audioTracks) {
    NowAudio& now = track();
    if (IMiniPlayer* miniPlayer = ShellSeams::MiniPlayer())
        miniPlayer->SetVisibility(platform::Visibility::Visible);
    now.setBufferStatus(true);

    // A fresh list each time, stored at once so that playbackList and the timer's repeat act on
    // the new one.
    const MediaPlaybackListPtr list = platform::MediaPlaybackList::Create();
    list->setAutoRepeatEnabled(true);
    list->setShuffleEnabled(now.Shuffle());
    objects().playbackList = list;

    const qsizetype tried = std::min<qsizetype>(audioTracks.size(), playlistCap);
    for (qsizetype i = 0; i < tried; ++i) {
        const SDK::Data::AudioTracksPtr& t = audioTracks.at(i);
        try {
            // A stored file wins over the address.
            const platform::MediaSourcePtr source =
                t->file ? platform::MediaSource::CreateFromStorageFile(t->file)
                        : platform::MediaSource::CreateFromUri(t->url);
            platform::ValueSet& properties = source->CustomProperties();
            // Stored even when it is 0: UpdateBitrate takes 0 as unknown and asks the server.
            properties.Insert(PlayerKeys::Length, t->length);
            setText(properties, PlayerKeys::TrackIdKey, t->aid);
            setText(properties, PlayerKeys::TitleKey, t->title);
            setText(properties, PlayerKeys::ArtistKey, t->artist);
            setText(properties, PlayerKeys::OwnerKey, t->owner_id);
            setText(properties, PlayerKeys::UrlKey, t->url);
            setText(properties, PlayerKeys::DurKey, t->duration);
            properties.Insert(PlayerKeys::LocalKey, t->LocalStatus());
            list->AppendItem(std::make_shared<platform::MediaPlaybackItem>(source));
        } catch (const std::exception& failure) {
            // A track that fails costs a notice and its own place, not the playlist. Later items
            // move up, so an index in the list can differ from the one in audioTracks.
            NotifyChannel::SetNotify(Constants::errorIcon, QString::fromUtf8(failure.what()));
        }
    }

    // Switched off before the source is set, so that a new playlist does not start by itself.
    player().setAutoPlay(false);
    player().setSource(list);
    now.setBufferStatus(false);

    // The slot holds a raw pointer: a shared one, stored in a connection of the list itself, would
    // keep the list alive for good.
    platform::MediaPlaybackList* sender = list.get();
    QObject::connect(
        sender, &platform::MediaPlaybackList::CurrentItemChanged, sender,
        [sender](const MediaPlaybackItemPtr& newItem, const MediaPlaybackItemPtr&) {
            PlaybackList_CurrentItemChanged(sender->shared_from_this(), newItem);
        },
        Qt::DirectConnection);

    NotifyChannel::SetNotify(
        Constants::songsIcon,
        QStringLiteral("Плейлист обновлен, добавлено %1 элементов").arg(list->ItemCount()));
}

void MediaPlayerHelper::PlaybackList_CurrentItemChanged(const MediaPlaybackListPtr&,
                                                        const MediaPlaybackItemPtr& newItem) {
    // The system controls are updated directly on the raising thread, while the now-playing state
    // waits for the shell. The copied pointer keeps the item alive until then.
    UpdateUVCOnNewTrack(newItem);
    postToShell([newItem] { UpdateNowPlaying(newItem); });
}

void MediaPlayerHelper::UpdateNowPlaying(const MediaPlaybackItemPtr& item) {
    if (!item)
        return;
    NowAudio& now = track();
    now.setOpacity(0);
    try {
        const platform::ValueSet& properties = item->Source()->CustomProperties();
        // Reset before the properties are read, so the previous item's scrobble status and bitrate
        // do not stand for the new one, even if a later step fails.
        now.setScrobbled(ScrobbleStatus::No);
        now.setBitrate(0);
        now.setArtist(properties.Text(PlayerKeys::ArtistKey));
        now.setTitle(properties.Text(PlayerKeys::TitleKey));
        const std::optional<bool> local = properties.Boolean(PlayerKeys::LocalKey);
        // Without the local flag no entry is marked, and neither image nor bitrate is asked for.
        // SetPlayList stores the flag for each item it builds.
        if (!local)
            return;
        now.setLocal(*local);
        now.setAddIcon(properties.Text(PlayerKeys::OwnerKey) == SDK::UserData::userId()
                           ? ownTrackIcon
                           : otherTrackIcon);
        AudioListHelper::SetPlayback(item, true);
        GetImage(properties.Text(PlayerKeys::TitleKey), properties.Text(PlayerKeys::ArtistKey));
        UpdateBitrate(item);
    } catch (...) {
        platform::logSwallowedException(lcPlayback(), "taking up the new playlist item");
        // The steps made so far keep their effect; the rest are skipped.
    }
}

// Three cases: no stored length leaves the 0 set by UpdateNowPlaying, a nonzero one is used
// directly, and 0 leads to a request for the length, provided the item has an address.
void MediaPlayerHelper::UpdateBitrate(const MediaPlaybackItemPtr& item) {
    const platform::MediaSourcePtr& source = item->Source();
    const std::optional<qint64> length = source->CustomProperties().Int64(PlayerKeys::Length);
    if (!length)
        return;
    if (*length != 0) {
        if (const std::optional<double> duration = source->Duration())
            track().setBitrate(BitRateCalc(*length, *duration));
        return;
    }
    const OptionalText url = source->CustomProperties().Text(PlayerKeys::UrlKey);
    if (!url)
        return;
    // Only the reply's headers are read, on a worker task; the UI thread goes on.
    ContentLengthProbe::Start(*url).then(
        &track(), [source](const std::optional<qint64>& announced) {
            // Asked for only now, since the duration may have become known while the reply was on
            // its way.
            const std::optional<double> duration = source->Duration();
            if (announced && duration)
                track().setBitrate(BitRateCalc(*announced, *duration));
        });
}

void MediaPlayerHelper::UpdateUVCOnNewTrack(const MediaPlaybackItemPtr& item) {
    platform::SystemMediaTransportControls& controls = player().SystemMediaTransportControls();
    auto& updater = controls.DisplayUpdater();
    if (!item) {
        controls.setPlaybackStatus(platform::MediaPlaybackStatus::Stopped);
        updater.Type = platform::MediaPlaybackType::Music;
        updater.MusicProperties().Title = QString();
        updater.Update();
        return;
    }
    const platform::ValueSet& properties = item->Source()->CustomProperties();
    // The controls are told only Playing or Paused here; any other player state counts as Paused.
    controls.setPlaybackStatus(player().CurrentState() == MediaPlayerState::Playing
                                   ? platform::MediaPlaybackStatus::Playing
                                   : platform::MediaPlaybackStatus::Paused);
    updater.Type = platform::MediaPlaybackType::Music;
    // An absent text is written as empty, so the previous track's title or artist does not stay on
    // display.
    updater.MusicProperties().Title = properties.Text(PlayerKeys::TitleKey).value_or(QString());
    updater.MusicProperties().Artist = properties.Text(PlayerKeys::ArtistKey).value_or(QString());
    updater.Update();
}

void MediaPlayerHelper::player_CurrentStateChanged(platform::MediaPlayer& sender) {
    // Read here, at the event, and passed on by value; read in the posted work it might already be
    // a later state.
    const MediaPlayerState state = sender.CurrentState();
    postToShell([state] { UpdateTransportControls(state); });
}

void MediaPlayerHelper::player_BufferingStarted(platform::MediaPlayer&) {
    // track() is called inside the posted work, so the media thread does not touch the now-playing
    // state itself.
    postToShell([] { track().setBufferStatus(true); });
}

void MediaPlayerHelper::player_BufferingEnded(platform::MediaPlayer&) {
    postToShell([] { track().setBufferStatus(false); });
}

void MediaPlayerHelper::UpdateTransportControls(MediaPlayerState state) {
    // Only the icon follows the state here; the system controls' playback status is set in
    // UpdateUVCOnNewTrack.
    track().setPlayIcon(state == MediaPlayerState::Playing ? playingIcon : notPlayingIcon);
}

} // namespace Zandole::Helpers
