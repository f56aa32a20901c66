#pragma once

#include "MediaPlaybackList.h"

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

struct mpv_handle;

namespace platform {

class SystemMediaTransportControls;
class MediaEventPump;

enum class MediaPlayerState { Closed, Opening, Buffering, Playing, Paused, Stopped };

// The media player, on libmpv, audio only. Its source is a playback list: the stream of
// an item is opened when the item becomes current, and at the end of an item the list
// moves on by itself.
//
// Threads, for the player, its playback lists and its media controls alike:
// - The player is made on the UI (Qt main) thread, and its system media controls with
//   it; the player, the lists and the controls live there (thread affinity).
// - Every signal of MediaPlayer and MediaPlaybackList is emitted on the media event
//   thread (MediaEventThread), never on the thread of the call that caused it, in the
//   order of the changes. A receiver on the UI thread gets them queued; a direct
//   connection runs on the media event thread and must only do what is safe there
//   (read the player and the item, update the controls, post onwards).
// - Getters, setters and commands may be called from any thread; nothing of the player
//   waits for the UI thread, so the UI thread may wait for the media event thread.
// - The media controls emit nothing; the bus is served on the UI thread.
//
// The audio output is the system's default; ZANDOLE_AUDIO_OUTPUT names another mpv
// output ("null" in tests) and ZANDOLE_AUDIO_UNTIMED=1 lets the null output run
// without real-time pacing.
class MediaPlayer : public QObject {
    Q_OBJECT

public:
    MediaPlayer();
    ~MediaPlayer() override;

    MediaPlayerState CurrentState() const { return m_state.load(); }

    // The playback list that is the source; null until one is set.
    MediaPlaybackListPtr Source() const;
    // Closes what is open and takes `list` as the source. With auto-play on, the list's
    // first item starts; otherwise nothing opens until an item is made current.
    void setSource(const MediaPlaybackListPtr& list);

    bool AutoPlay() const { return m_autoPlay.load(); }
    void setAutoPlay(bool value);

    // Starts or resumes; with no current item, the list's first item is made current.
    void Play();
    void Pause();

    // Seconds into the open stream; 0 when nothing is open.
    double Position() const { return m_position.load(); }
    void setPosition(double seconds);
    // Length of the open stream in seconds; 0 while unknown.
    double NaturalDuration() const { return m_duration.load(); }

    // 0 (silent) to 1 (full); full at start. VolumeChanged follows every change, also
    // one made through the system media controls. A value outside is clamped; one that
    // is not a finite number leaves the volume as it was.
    double Volume() const { return m_volume.load(); }
    void setVolume(double value);

    // The system media controls of this player, made with it.
    ::platform::SystemMediaTransportControls& SystemMediaTransportControls();

signals:
    void CurrentStateChanged();
    void BufferingStarted();
    void BufferingEnded();
    // The open stream's length became known.
    void MediaOpened();
    // The stream could not be opened or read.
    void MediaFailed();
    // The position moved by a seek or a restart.
    void Seeked();
    // The volume took a new value.
    void VolumeChanged();

private:
    static void onWakeup(void* data);
    // The media event thread's side.
    void drainEvents();
    void openItem(const MediaPlaybackItemPtr& item);
    void advance();
    void updateState();
    void setDurationValue(double seconds);
    void setPauseProperty(bool paused);

    mpv_handle* m_mpv = nullptr;
    MediaEventPump* m_pump = nullptr; // lives on the media event thread
    std::atomic<MediaPlayerState> m_state{MediaPlayerState::Closed};
    std::atomic<bool> m_autoPlay{true};
    std::atomic<double> m_position{0};
    std::atomic<double> m_duration{0};
    std::atomic<double> m_volume{1.0};
    std::atomic<bool> m_drainPosted{false};
    std::atomic<bool> m_seekRequested{false};
    std::unique_ptr<class SystemMediaTransportControls> m_smtc;

    mutable std::mutex m_sourceMutex;
    MediaPlaybackListPtr m_source;
    QMetaObject::Connection m_sourceConnection;

    // Touched on the media event thread only.
    MediaPlaybackItemPtr m_openItem;
    qint64 m_expectedId = -1; // mpv's entry of the open item
    qint64 m_startedId = -1;
    bool m_fileLoaded = false;
    bool m_paused = false;
    bool m_buffering = false;
    bool m_failed = false;
    bool m_ended = false;
};

// The thread on which media events are raised: one for the process, started on first
// use and stopped when the application object goes away.
class MediaEventThread {
public:
    // An object living on that thread, for posting work to it.
    static QObject* Context();
    // Runs `work` on the media event thread, after what was posted before.
    static void Post(std::function<void()> work);
};

} // namespace platform
