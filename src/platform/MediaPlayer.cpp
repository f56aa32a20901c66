/*
 * Plays the streams of a playback list through libmpv and turns mpv's events into player state and
 * signals. Calls from outside set atomics and send mpv asynchronous commands, or post work to the
 * media event thread. mpv's wakeup callback posts a drain there as well, and drainEvents and
 * openItem then settle the plain fields from which updateState derives one state. Entry ids tie
 * mpv's events to the item now open, so late events of a replaced stream change nothing.
 * Construction sets the options before mpv starts and hooks up the wakeup callback last;
 * destruction removes that callback first and the mpv handle last.
 */
#include "MediaPlayer.h"

#include "SystemMediaTransportControls.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <algorithm>
#include <cmath>
#include "MpvLibrary.h"
#include <optional>

namespace platform {

// ---- media event thread -------------------------------------------------------------

namespace {

struct EventThread {
    QThread thread;
    QObject context;

    EventThread() {
        thread.setObjectName(QStringLiteral("media events"));
        // An object without a parent can change threads; from here on, queued calls aimed at it
        // run in that thread's event loop.
        context.moveToThread(&thread);
        thread.start();
        qAddPostRoutine([] { EventThread::stop(); });
    }

    static EventThread*& instance() {
        static EventThread* created = nullptr;
        return created;
    }

    // Reads the pointer instead of calling eventThread(), so stopping never starts a thread. The
    // wait lets the work in progress finish before shutdown goes on.
    static void stop() {
        if (EventThread* running = instance()) {
            running->thread.quit();
            running->thread.wait();
        }
    }
};

// The initializer of a local static runs once even when several threads arrive together, so one
// thread is made however many first callers there are.
EventThread& eventThread() {
    static EventThread* created = [] {
        // Never destroyed: the player of the process lives as long as the process, and
        // the post routine stops the thread when the application object goes away.
        auto* made = new EventThread;
        EventThread::instance() = made;
        return made;
    }();
    return *created;
}

} // namespace

QObject* MediaEventThread::Context() {
    return &eventThread().context;
}

void MediaEventThread::Post(std::function<void()> work) {
    // Queued even when the caller is already on the media event thread: the work then runs after
    // the current handler returns, not inside it.
    QMetaObject::invokeMethod(Context(), std::move(work), Qt::QueuedConnection);
}

// The receiver of the player's work on the media event thread.
class MediaEventPump : public QObject {
public:
    // Holds no logic; it gives queued calls a target with the right thread affinity. Deleting it
    // drops the calls still queued for it and breaks the connections that use it as context.
    explicit MediaEventPump(MediaPlayer* player)
        : m_player(player) {}
    MediaPlayer* m_player;
};

// ---- player ---------------------------------------------------------------------------

namespace {

void setOption(mpv_handle* mpv, const char* name, const QByteArray& value) {
    MpvLibrary::get().set_option_string(mpv, name, value.constData());
}

// mpv hands these tags back in reply_userdata, where drainEvents switches on them. Zero stays
// unused here because the asynchronous property writes pass 0.
enum ObservedProperty : uint64_t {
    PauseProperty = 1,
    CachePauseProperty,
    TimeProperty,
    DurationProperty
};
// Reply tag of the seek command.
constexpr uint64_t seekCommand = 100;

// The media controls show the settled states; while a stream opens or buffers they
// keep what they showed before.
std::optional<MediaPlaybackStatus> transportStatusOf(MediaPlayerState state) {
    // An empty result tells updateState to leave the controls alone: going Playing, Buffering,
    // Playing, they show Playing throughout.
    switch (state) {
    case MediaPlayerState::Closed:
        return MediaPlaybackStatus::Closed;
    case MediaPlayerState::Stopped:
        return MediaPlaybackStatus::Stopped;
    case MediaPlayerState::Playing:
        return MediaPlaybackStatus::Playing;
    case MediaPlayerState::Paused:
        return MediaPlaybackStatus::Paused;
    case MediaPlayerState::Opening:
    case MediaPlayerState::Buffering:
        break;
    }
    return std::nullopt;
}

} // namespace

MediaPlayer::MediaPlayer() {
    m_mpv = MpvLibrary::get().create();
    if (!m_mpv)
        qFatal("the media player could not be created");
    setOption(m_mpv, "config", "no");
    setOption(m_mpv, "terminal", "no");
    // Without idle, mpv would shut down when it has nothing to play, as at start, after "stop" or
    // at the end of an item.
    setOption(m_mpv, "idle", "yes");
    setOption(m_mpv, "vid", "no");
    setOption(m_mpv, "video", "no");
    setOption(m_mpv, "audio-display", "no");
    setOption(m_mpv, "ytdl", "no");
    setOption(m_mpv, "load-scripts", "no");
    setOption(m_mpv, "load-stats-overlay", "no");
    setOption(m_mpv, "load-osd-console", "no");
    setOption(m_mpv, "load-auto-profiles", "no");
    setOption(m_mpv, "osc", "no");
    setOption(m_mpv, "input-default-bindings", "no");
    // The end of a stream must unload it: advance() hangs on the end-of-file event, which mpv
    // would hold back if it kept the last file open.
    setOption(m_mpv, "keep-open", "no");
    const QByteArray output = qgetenv("ZANDOLE_AUDIO_OUTPUT");
    if (!output.isEmpty())
        setOption(m_mpv, "ao", output);
    if (qgetenv("ZANDOLE_AUDIO_UNTIMED") == "1")
        setOption(m_mpv, "ao-null-untimed", "yes");
    if (MpvLibrary::get().initialize(m_mpv) < 0)
        qFatal("the media player could not be started");
    // mpv also reports an observed property once at the start, so m_paused takes its first value
    // from an event too.
    MpvLibrary::get().observe_property(m_mpv, PauseProperty, "pause", MPV_FORMAT_FLAG);
    MpvLibrary::get().observe_property(m_mpv, CachePauseProperty, "paused-for-cache", MPV_FORMAT_FLAG);
    MpvLibrary::get().observe_property(m_mpv, TimeProperty, "time-pos", MPV_FORMAT_DOUBLE);
    MpvLibrary::get().observe_property(m_mpv, DurationProperty, "duration", MPV_FORMAT_DOUBLE);

    // The controls exist before the first event can reach them, so no thread ever has
    // to wait for another one to make them.
    m_smtc = std::make_unique<class SystemMediaTransportControls>(*this);
    m_smtc->setPlaybackStatus(MediaPlaybackStatus::Closed);

    // Made before the callback is set, since onWakeup uses m_pump without a check.
    m_pump = new MediaEventPump(this);
    m_pump->moveToThread(MediaEventThread::Context()->thread());
    MpvLibrary::get().set_wakeup_callback(m_mpv, &MediaPlayer::onWakeup, this);
}

MediaPlayer::~MediaPlayer() {
    // Comes first, so that no new drain is posted for a player on its way out.
    MpvLibrary::get().set_wakeup_callback(m_mpv, nullptr, nullptr);
    {
        std::lock_guard lock(m_sourceMutex);
        QObject::disconnect(m_sourceConnection);
        m_source.reset();
    }
    // Let the event thread finish what it is doing for this player, then drop its pump.
    MediaEventPump* pump = m_pump;
    auto release = [pump] { delete pump; };
    // Three ways to delete the pump: on its own thread a blocking call would wait for itself, and
    // on a stopped thread nobody would ever run it, so both delete directly. Otherwise the
    // blocking call returns only once earlier queued work and the deletion are done.
    if (pump->thread() == QThread::currentThread())
        release();
    else if (pump->thread()->isRunning())
        QMetaObject::invokeMethod(pump, release, Qt::BlockingQueuedConnection);
    else
        delete pump;
    m_smtc.reset();
    // Last, because drains and posted opens may use the handle until the pump is gone.
    MpvLibrary::get().terminate_destroy(m_mpv);
}

void MediaPlayer::onWakeup(void* data) {
    // Called by mpv on any of its threads: never call mpv here, only post a drain.
    auto* player = static_cast<MediaPlayer*>(data);
    // Many wakeups fold into one drain: the first sets the flag and posts, the others return until
    // drainEvents clears it.
    if (player->m_drainPosted.exchange(true))
        return;
    MediaEventPump* pump = player->m_pump;
    QMetaObject::invokeMethod(
        pump,
        [pump] {
            if (pump->m_player)
                pump->m_player->drainEvents();
        },
        Qt::QueuedConnection);
}

MediaPlaybackListPtr MediaPlayer::Source() const {
    // The caller gets its own reference, so the list stays alive after the lock is released even
    // if another source is set.
    std::lock_guard lock(m_sourceMutex);
    return m_source;
}

void MediaPlayer::setSource(const MediaPlaybackListPtr& list) {
    {
        std::lock_guard lock(m_sourceMutex);
        QObject::disconnect(m_sourceConnection);
        m_source = list;
        if (list) {
            // The pump as context ends the connection with the player. Being direct, the slot
            // opens the item within the emission, on the emitting thread, so it relies on the list
            // emitting on the media event thread.
            m_sourceConnection = connect(
                list.get(), &MediaPlaybackList::ItemSelected, m_pump,
                [this](const MediaPlaybackItemPtr& item) { openItem(item); }, Qt::DirectConnection);
        }
    }
    // The pause setting outlasts single files in mpv, so an item selected later opens paused until
    // Play() is called.
    if (!m_autoPlay.load())
        setPauseProperty(true);
    // Close what is open (or open the list's current item); later moves of the list
    // follow through its own events.
    MediaPlaybackItemPtr current = list ? list->CurrentItem() : nullptr;
    // Posted to the shared context, not to the pump, so it can outlive the player; the QPointer
    // turns it into a no-op then. The pump is deleted on that same thread, so it cannot vanish
    // between the test and the call.
    MediaEventThread::Post([this, current, pump = QPointer<QObject>(m_pump)] {
        if (pump)
            openItem(current);
    });
    // Follows the post above on purpose: the stop for "no current item" is already queued when
    // item 0 is selected. The other way round it could close the stream just opened.
    if (list && m_autoPlay.load() && list->CurrentItemIndex() < 0 && list->ItemCount() > 0)
        list->MoveTo(0);
}

void MediaPlayer::setAutoPlay(bool value) {
    m_autoPlay.store(value);
}

void MediaPlayer::Play() {
    MediaPlaybackListPtr list = Source();
    setPauseProperty(false);
    if (list && list->CurrentItemIndex() < 0 && list->ItemCount() > 0)
        list->MoveTo(0);
}

void MediaPlayer::Pause() {
    setPauseProperty(true);
}

void MediaPlayer::setPauseProperty(bool paused) {
    // mpv copies the value during the call, so a local is enough. m_paused is not touched here; it
    // follows when mpv reports the change.
    int flag = paused ? 1 : 0;
    MpvLibrary::get().set_property_async(m_mpv, 0, "pause", MPV_FORMAT_FLAG, &flag);
}

void MediaPlayer::setPosition(double seconds) {
    if (seconds < 0)
        seconds = 0;
    // Plain decimals whatever the locale, to the millisecond: 12.3456 becomes "12.346".
    const QByteArray target = QByteArray::number(seconds, 'f', 3);
    const char* args[] = {"seek", target.constData(), "absolute+exact", nullptr};
    // Raised before the command goes out, so time reports from before the seek do not overwrite
    // the target stored next. It falls when playback restarts or mpv refuses the seek.
    m_seekRequested.store(true);
    m_position.store(seconds);
    MpvLibrary::get().command_async(m_mpv, seekCommand, args);
}

void MediaPlayer::setVolume(double value) {
    // A value that is no finite number (one set over the bus, say) is refused: NaN would
    // pass the clamp on to mpv and the views, and an infinity is no volume either.
    if (!std::isfinite(value))
        return;
    value = std::clamp(value, 0.0, 1.0);
    // Compares after clamping: 1.5 at the initial volume of 1.0 becomes 1.0, equals the old value
    // and raises nothing.
    if (m_volume.exchange(value) == value)
        return;
    // mpv counts volume in percent: 0.35 is sent as 35.
    double percent = value * 100.0;
    MpvLibrary::get().set_property_async(m_mpv, 0, "volume", MPV_FORMAT_DOUBLE, &percent);
    m_smtc->changed({QStringLiteral("Volume")});
    MediaEventThread::Post([this, pump = QPointer<QObject>(m_pump)] {
        if (pump)
            emit VolumeChanged();
    });
}

SystemMediaTransportControls& MediaPlayer::SystemMediaTransportControls() {
    return *m_smtc;
}

// ---- the media event thread's side --------------------------------------------------

void MediaPlayer::openItem(const MediaPlaybackItemPtr& item) {
    // Selecting the same item object again, as a list repeating a single entry may do, counts as a
    // restart, not as a new stream.
    const bool restart = item && item == m_openItem;
    m_openItem = item;
    m_failed = false;
    m_ended = false;
    if (!item) {
        // No entry matches -1, so the end event caused by the stop below is ignored.
        m_expectedId = -1;
        m_fileLoaded = false;
        m_position.store(0);
        m_duration.store(0);
        const char* args[] = {"stop", nullptr};
        MpvLibrary::get().command(m_mpv, args);
        updateState();
        return;
    }
    // A loaded stream is rewound instead of opened again; Seeked follows once playback restarts.
    // The state needs no update, since a loaded item is neither failed nor ended. One that did
    // fail or end has m_fileLoaded false and is loaded afresh below.
    if (restart && m_fileLoaded) {
        const char* args[] = {"seek", "0", "absolute", nullptr};
        m_seekRequested.store(true);
        m_position.store(0);
        MpvLibrary::get().command(m_mpv, args);
        return;
    }
    m_fileLoaded = false;
    m_seekRequested.store(false); // a seek asked for before this stream does not apply
    m_position.store(0);
    m_duration.store(0);
    const QByteArray location = item->Source()->Location().toUtf8();
    // The argument form: the location is never parsed as a command or options.
    const char* args[] = {"loadfile", location.constData(), "replace", nullptr};
    mpv_node result;
    if (MpvLibrary::get().command_ret(m_mpv, args, &result) < 0) {
        m_expectedId = -1;
        m_failed = true;
        updateState();
        emit MediaFailed();
        return;
    }
    // Stays -1 if the reply names no entry. Events are read on this same thread, so the new id is
    // in place before any event of the new entry is handled, while the end of the replaced one
    // arrives with an older id and is skipped.
    m_expectedId = -1;
    if (result.format == MPV_FORMAT_NODE_MAP) {
        for (int i = 0; i < result.u.list->num; ++i) {
            if (qstrcmp(result.u.list->keys[i], "playlist_entry_id") == 0 &&
                result.u.list->values[i].format == MPV_FORMAT_INT64)
                m_expectedId = result.u.list->values[i].u.int64;
        }
    }
    MpvLibrary::get().free_node_contents(&result);
    updateState();
}

void MediaPlayer::drainEvents() {
    // Cleared before reading: a wakeup during the loop then posts another drain. Cleared
    // afterwards, an event arriving just after the last read could be left lying.
    m_drainPosted.store(false);
    while (true) {
        // A timeout of 0 never blocks. The event belongs to mpv and holds only until the next
        // wait_event on this handle.
        mpv_event* event = MpvLibrary::get().wait_event(m_mpv, 0);
        if (event->event_id == MPV_EVENT_NONE)
            break;
        switch (event->event_id) {
        case MPV_EVENT_START_FILE: {
            auto* start = static_cast<mpv_event_start_file*>(event->data);
            // The file-loaded event carries no entry id, so the one from the start event is kept
            // for it.
            m_startedId = start->playlist_entry_id;
            break;
        }
        case MPV_EVENT_FILE_LOADED:
            // If entry 5 is replaced by 6 while loading, a late load event for 5 finds 6 expected
            // and is passed over.
            if (m_startedId == m_expectedId && m_expectedId >= 0) {
                m_fileLoaded = true;
                double duration = 0;
                if (MpvLibrary::get().get_property(m_mpv, "duration", MPV_FORMAT_DOUBLE, &duration) >= 0)
                    setDurationValue(duration);
                // State first, signal second: whoever receives MediaOpened already reads the new
                // state.
                updateState();
                emit MediaOpened();
            }
            break;
        case MPV_EVENT_END_FILE: {
            auto* end = static_cast<mpv_event_end_file*>(event->data);
            if (end->playlist_entry_id != m_expectedId || m_expectedId < 0)
                break;
            m_fileLoaded = false;
            // Other reasons, such as a stop, neither fail the item nor move the list on.
            if (end->reason == MPV_END_FILE_REASON_ERROR) {
                m_failed = true;
                updateState();
                emit MediaFailed();
            } else if (end->reason == MPV_END_FILE_REASON_EOF) {
                advance();
            }
            break;
        }
        case MPV_EVENT_COMMAND_REPLY:
            // A seek that mpv refused (nothing open) is not waited for.
            if (event->reply_userdata == seekCommand && event->error < 0)
                m_seekRequested.store(false);
            break;
        case MPV_EVENT_PLAYBACK_RESTART:
            // mpv also sends this event when a fresh stream starts to play; the flag keeps Seeked
            // to real seeks.
            if (m_seekRequested.exchange(false)) {
                // Property changes arrive batched; read the position the seek reached.
                double position = 0;
                if (MpvLibrary::get().get_property(m_mpv, "time-pos", MPV_FORMAT_DOUBLE, &position) >= 0)
                    m_position.store(std::max(position, 0.0));
                emit Seeked();
            }
            break;
        case MPV_EVENT_PROPERTY_CHANGE: {
            auto* property = static_cast<mpv_event_property*>(event->data);
            const bool present = property->format != MPV_FORMAT_NONE;
            switch (event->reply_userdata) {
            case PauseProperty:
                m_paused = present && *static_cast<int*>(property->data);
                updateState();
                break;
            case CachePauseProperty: {
                const bool buffering = present && *static_cast<int*>(property->data);
                // The first report, normally false, equals the initial value, so no BufferingEnded
                // comes without a start.
                if (buffering != m_buffering) {
                    m_buffering = buffering;
                    updateState();
                    if (buffering)
                        emit BufferingStarted();
                    else
                        emit BufferingEnded();
                }
                break;
            }
            case TimeProperty:
                // While a seek runs, the position it asked for stands.
                if (present && m_fileLoaded && !m_seekRequested.load())
                    m_position.store(std::max(*static_cast<double*>(property->data), 0.0));
                break;
            case DurationProperty:
                if (present && m_fileLoaded)
                    setDurationValue(*static_cast<double*>(property->data));
                break;
            }
            break;
        }
        default:
            break;
        }
    }
}

// Storing the length on the source also turns the source's own state to Opened.
void MediaPlayer::setDurationValue(double seconds) {
    m_duration.store(seconds);
    if (m_openItem)
        m_openItem->Source()->setDuration(seconds);
    m_smtc->changed({QStringLiteral("Metadata")});
}

void MediaPlayer::advance() {
    MediaPlaybackListPtr list = Source();
    // A move made by the user since this item opened wins over the automatic one.
    if (list && list->CurrentItem() == m_openItem && list->MoveNext())
        return;
    // Reached when there is no list, when the user moved elsewhere, or when MoveNext finds nothing
    // further. After a successful move the list's ItemSelected opens the next item instead.
    m_ended = true;
    updateState();
}

// The order of the tests matters: a failed or ended item also has m_fileLoaded false and would
// pass for Opening if that were tested first.
void MediaPlayer::updateState() {
    MediaPlayerState state;
    if (!m_openItem)
        state = MediaPlayerState::Closed;
    else if (m_failed)
        state = MediaPlayerState::Stopped;
    else if (m_ended)
        state = MediaPlayerState::Paused;
    else if (!m_fileLoaded)
        state = MediaPlayerState::Opening;
    else if (m_buffering)
        state = MediaPlayerState::Buffering;
    else
        state = m_paused ? MediaPlayerState::Paused : MediaPlayerState::Playing;
    // Called after every possible change; an unchanged result ends here, so CurrentStateChanged
    // marks real transitions only.
    if (m_state.exchange(state) == state)
        return;
    if (const auto status = transportStatusOf(state))
        m_smtc->setPlaybackStatus(*status);
    emit CurrentStateChanged();
}

} // namespace platform
