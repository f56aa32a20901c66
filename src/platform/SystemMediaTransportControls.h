#pragma once

#include "Text.h"

#include <QObject>
#include <QString>
#include <mutex>

namespace platform {

class MediaPlayer;
class MprisService;
class MprisPlayerAdaptor;

enum class MediaPlaybackStatus { Closed, Changing, Stopped, Playing, Paused };
enum class MediaPlaybackType { Unknown, Music, Video, Image };

class MusicDisplayProperties {
public:
    QString Title;
    QString Artist;
};

class SystemMediaTransportControls;

// What the system controls show; Update() publishes it.
class SystemMediaTransportControlsDisplayUpdater {
public:
    MediaPlaybackType Type = MediaPlaybackType::Unknown;
    MusicDisplayProperties& MusicProperties() { return m_music; }
    void ClearAll();
    void Update();

private:
    friend class SystemMediaTransportControls;
    explicit SystemMediaTransportControlsDisplayUpdater(SystemMediaTransportControls& owner)
        : m_owner(owner) {}
    SystemMediaTransportControls& m_owner;
    MusicDisplayProperties m_music;
};

// The system media controls of a player, published as an MPRIS 2 service on the
// session bus ("org.mpris.MediaPlayer2.zandole", with an instance suffix when that name
// is taken). The buttons act on the player itself: next and previous move its list,
// play and pause start and pause it. Without a session bus the controls do nothing
// and playback is unaffected.
//
// Made by its player, with it, on the UI thread (see MediaPlayer for the threading
// rule). Setters may be called from any thread; the bus is served on the UI thread.
class SystemMediaTransportControls : public QObject {
    Q_OBJECT

public:
    explicit SystemMediaTransportControls(MediaPlayer& player);
    ~SystemMediaTransportControls() override;

    bool IsEnabled() const;
    void setIsEnabled(bool value);
    bool IsPlayEnabled() const;
    void setIsPlayEnabled(bool value);
    bool IsPauseEnabled() const;
    void setIsPauseEnabled(bool value);
    bool IsNextEnabled() const;
    void setIsNextEnabled(bool value);
    bool IsPreviousEnabled() const;
    void setIsPreviousEnabled(bool value);

    MediaPlaybackStatus PlaybackStatus() const;
    void setPlaybackStatus(MediaPlaybackStatus value);

    // Not thread-safe itself: fill it and call Update() from one thread at a time.
    SystemMediaTransportControlsDisplayUpdater& DisplayUpdater() { return m_updater; }

    // The bus name taken; absent when no session bus answered.
    OptionalText BusName() const;

    // What the controls show now.
    struct Snapshot {
        bool enabled = false, play = false, pause = false, next = false, previous = false;
        MediaPlaybackStatus status = MediaPlaybackStatus::Closed;
        MediaPlaybackType type = MediaPlaybackType::Unknown;
        QString title, artist;
        quint64 trackNumber = 0; // changes with every display update
    };
    Snapshot Current() const;

private:
    friend class SystemMediaTransportControlsDisplayUpdater;
    friend class MprisService;
    friend class MprisPlayerAdaptor;
    friend class MediaPlayer;
    void publishDisplay(const SystemMediaTransportControlsDisplayUpdater& updater);
    void changed(const QStringList& properties);
    // The stop command of the bus ran.
    void showStopped();

    MediaPlayer& m_player;
    mutable std::mutex m_mutex;
    Snapshot m_shown;
    bool m_stopped = false;
    SystemMediaTransportControlsDisplayUpdater m_updater{*this};
    MprisService* m_mpris = nullptr; // main thread
};

} // namespace platform
