/*
 * Publishes a player's controls on the session bus as an MPRIS 2 service. Setters change the
 * m_shown snapshot under m_mutex, then queue a call to MprisService, which reads the snapshot on
 * its own thread and sends PropertiesChanged. Commands from the bus arrive the other way, through
 * the player adaptor, and act on the MediaPlayer. Playback status is worked out by propertyValue()
 * for reads and change signals alike, so clients get matching answers. The service must connect,
 * export its object and win a name, in that order; if a step fails, busName stays absent and no
 * signals are sent.
 */
#include "SystemMediaTransportControls.h"

#include "MediaPlayer.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QPointer>
#include <QVariantMap>
#include <atomic>

namespace platform {

namespace {

const QString objectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString rootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString baseServiceName = QStringLiteral("org.mpris.MediaPlayer2.zandole");

// MPRIS knows three states, so Closed and Changing are reported as "Stopped" too.
QString statusText(MediaPlaybackStatus status) {
    switch (status) {
    case MediaPlaybackStatus::Playing:
        return QStringLiteral("Playing");
    case MediaPlaybackStatus::Paused:
        return QStringLiteral("Paused");
    default:
        return QStringLiteral("Stopped");
    }
}

} // namespace

// The MPRIS 2 service of one set of controls, on a bus connection of its own so that
// several players in one process do not share an object path.
class MprisService : public QObject {
    Q_OBJECT

public:
    MprisService(SystemMediaTransportControls& controls, MediaPlayer& player);
    ~MprisService() override;

    SystemMediaTransportControls& controls;
    MediaPlayer& player;
    // Absent until the constructor has won a name; sendChanged and sendSeeked send nothing without
    // it.
    OptionalText busName;

    QVariantMap metadata() const;
    QVariant propertyValue(const QString& name) const;
    void sendChanged(const QStringList& properties);
    void sendSeeked();

private:
    // The key under which QtDBus keeps this connection: sending looks it up again and the
    // destructor closes it.
    QString m_connectionName;
};

// Answers the root interface with constants. Raise and Quit exist because the interface defines
// them; they do nothing, in line with CanRaise and CanQuit being false.
class MprisRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ CanQuit)
    Q_PROPERTY(bool CanRaise READ CanRaise)
    Q_PROPERTY(bool HasTrackList READ HasTrackList)
    Q_PROPERTY(QString Identity READ Identity)
    Q_PROPERTY(QString DesktopEntry READ DesktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ SupportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ SupportedMimeTypes)

public:
    explicit MprisRootAdaptor(MprisService* service)
        : QDBusAbstractAdaptor(service) {}
    bool CanQuit() const { return false; }
    bool CanRaise() const { return false; }
    bool HasTrackList() const { return false; }
    QString Identity() const { return QStringLiteral("Zandole"); }
    QString DesktopEntry() const { return QStringLiteral("zandole"); }
    QStringList SupportedUriSchemes() const { return {}; }
    QStringList SupportedMimeTypes() const { return {}; }

public slots:
    void Raise() {}
    void Quit() {}
};

// Turns bus calls into player calls. Next, Previous, Play and Pause first check the matching Can*
// value, so a client that ignores a disabled command has no effect with it.
class MprisPlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
    Q_PROPERTY(double Rate READ Rate WRITE setRate)
    Q_PROPERTY(QVariantMap Metadata READ Metadata)
    Q_PROPERTY(double Volume READ Volume WRITE setVolume)
    Q_PROPERTY(qlonglong Position READ Position)
    Q_PROPERTY(double MinimumRate READ Rate)
    Q_PROPERTY(double MaximumRate READ Rate)
    Q_PROPERTY(bool CanGoNext READ CanGoNext)
    Q_PROPERTY(bool CanGoPrevious READ CanGoPrevious)
    Q_PROPERTY(bool CanPlay READ CanPlay)
    Q_PROPERTY(bool CanPause READ CanPause)
    Q_PROPERTY(bool CanSeek READ CanSeek)
    Q_PROPERTY(bool CanControl READ CanControl)

public:
    explicit MprisPlayerAdaptor(MprisService* service)
        : QDBusAbstractAdaptor(service)
        , m_service(*service) {}

    QString PlaybackStatus() const { return m_service.propertyValue("PlaybackStatus").toString(); }
    // Also read for MinimumRate and MaximumRate, which tells clients that normal speed is the
    // whole range; setRate accordingly ignores its value.
    double Rate() const { return 1.0; }
    void setRate(double) {}
    QVariantMap Metadata() const { return m_service.metadata(); }
    double Volume() const { return m_service.player.Volume(); }
    void setVolume(double value) {
        if (CanControl())
            m_service.player.setVolume(value);
    }
    // In microseconds, as MPRIS requires; propertyValue does the conversion.
    qlonglong Position() const { return m_service.propertyValue("Position").toLongLong(); }
    bool CanGoNext() const { return m_service.propertyValue("CanGoNext").toBool(); }
    bool CanGoPrevious() const { return m_service.propertyValue("CanGoPrevious").toBool(); }
    bool CanPlay() const { return m_service.propertyValue("CanPlay").toBool(); }
    bool CanPause() const { return m_service.propertyValue("CanPause").toBool(); }
    // Seeking from outside is not offered; Seeked still reports the player's own seeks.
    bool CanSeek() const { return false; }
    // The player can always be controlled; which commands act now is told by the other
    // Can* properties.
    bool CanControl() const { return true; }

public slots:
    void Next() {
        if (CanGoNext())
            if (auto list = m_service.player.Source())
                list->MoveNext();
    }
    void Previous() {
        if (CanGoPrevious())
            if (auto list = m_service.player.Source())
                list->MovePrevious();
    }
    void Pause() {
        if (CanPause())
            m_service.player.Pause();
    }
    void Play() {
        if (CanPlay())
            m_service.player.Play();
    }
    void PlayPause() {
        // Going through the slots below and above, not the player, keeps the CanPause and CanPlay
        // checks in force.
        if (m_service.player.CurrentState() == MediaPlayerState::Playing)
            Pause();
        else
            Play();
    }
    // Pauses at the start of the track; the controls show Stopped until the next play.
    void Stop() {
        // showStopped comes last so that its status replaces a Paused one reported during Pause().
        // A Paused report that arrives later is turned into Stopped by setPlaybackStatus, through
        // m_stopped.
        m_service.player.Pause();
        m_service.player.setPosition(0);
        m_service.controls.showStopped();
    }
    // These three are part of the interface but do nothing; CanSeek is false and no URI schemes
    // are announced.
    void Seek(qlonglong) {}
    void SetPosition(const QDBusObjectPath&, qlonglong) {}
    void OpenUri(const QString&) {}

signals:
    // Declared so that the exported interface includes it; MprisService::sendSeeked builds the
    // actual message by hand.
    void Seeked(qlonglong position);

private:
    MprisService& m_service;
};

// Leaves busName absent on every early return, which makes the object a silent one, not an error.
MprisService::MprisService(SystemMediaTransportControls& owner, MediaPlayer& mediaPlayer)
    : controls(owner)
    , player(mediaPlayer) {
    // connectToBus hands back the existing connection when a name is reused, so each service needs
    // its own: "zandole-mpris-0", then "zandole-mpris-1". The counter is atomic, so two
    // constructions cannot draw the same number.
    static std::atomic<int> connections{0};
    m_connectionName = QStringLiteral("zandole-mpris-%1").arg(connections.fetch_add(1));
    QDBusConnection bus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName);
    if (!bus.isConnected())
        return;
    // Adaptors attach by being children of the exported object, which also deletes them; no
    // pointer has to be kept.
    new MprisRootAdaptor(this);
    new MprisPlayerAdaptor(this);
    // The object is exported before a name is requested, so a client that sees the name appear
    // finds the object already there.
    if (!bus.registerObject(objectPath, this, QDBusConnection::ExportAdaptors))
        return;
    const QString instance =
        baseServiceName + QStringLiteral(".instance%1").arg(QCoreApplication::applicationPid());
    // For process 4242 the order is the plain name, then ".instance4242", then ".instance4242_2"
    // up to ".instance4242_9". A second player in the process finds the plain name held by the
    // first one's connection and moves on to the suffixes.
    QStringList candidates{baseServiceName, instance};
    for (int n = 2; n < 10; ++n)
        candidates.append(instance + QStringLiteral("_%1").arg(n));
    for (const QString& name : candidates) {
        // Queue-less: a name owned by another player is not waited for.
        auto reply =
            bus.interface()->registerService(name, QDBusConnectionInterface::DontQueueService,
                                             QDBusConnectionInterface::DontAllowReplacement);
        // A valid reply may still say that the name was not given, so both are checked. The first
        // name won ends the search, as one is enough.
        if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
            busName = name;
            break;
        }
    }
}

MprisService::~MprisService() {
    // QtDBus keeps a named connection open until it is told to close it; closing also gives up the
    // bus name.
    QDBusConnection::disconnectFromBus(m_connectionName);
}

QVariant MprisService::propertyValue(const QString& name) const {
    // Works on a copy, so the mutex is not held while the player is asked, and `enabled` and the
    // single flag come from the same moment.
    const auto shown = controls.Current();
    if (name == "PlaybackStatus")
        return statusText(shown.status);
    // Seconds to microseconds: 12.5 becomes 12500000.
    if (name == "Position")
        return static_cast<qlonglong>(player.Position() * 1e6);
    // Each command needs the overall switch as well as its own flag: with `enabled` false,
    // CanGoNext is false even when `next` is true.
    if (name == "CanGoNext")
        return shown.enabled && shown.next;
    if (name == "CanGoPrevious")
        return shown.enabled && shown.previous;
    if (name == "CanPlay")
        return shown.enabled && shown.play;
    if (name == "CanPause")
        return shown.enabled && shown.pause;
    if (name == "Volume")
        return player.Volume();
    if (name == "Metadata")
        return metadata();
    // An unknown name gives an invalid QVariant, so names passed to changed() must match one of
    // the spellings above.
    return {};
}

QVariantMap MprisService::metadata() const {
    const auto shown = controls.Current();
    QVariantMap map;
    // Either text alone is enough to count as a track; NoTrack is reported when both are empty.
    if (shown.title.isEmpty() && shown.artist.isEmpty()) {
        // The one track id the interface itself defines.
        map.insert("mpris:trackid", QVariant::fromValue(QDBusObjectPath(
                                        "/org/mpris/MediaPlayer2/TrackList/NoTrack")));
        return map;
    }
    // Under the application's own path: the interface reserves /org/mpris.
    map.insert("mpris:trackid",
               QVariant::fromValue(QDBusObjectPath(
                   QStringLiteral("/org/zandole/track/%1").arg(shown.trackNumber))));
    map.insert("xesam:title", shown.title);
    // xesam:artist is a list of strings in the MPRIS metadata, even for a single artist.
    map.insert("xesam:artist", QStringList{shown.artist});
    const double duration = player.NaturalDuration();
    // The length is left out, not sent as 0, while the player has no positive duration.
    if (duration > 0)
        map.insert("mpris:length", static_cast<qlonglong>(duration * 1e6));
    return map;
}

// QtDBus does not send PropertiesChanged for adaptor properties by itself, so the message is built
// here. Values are read now, not when the change was made.
void MprisService::sendChanged(const QStringList& properties) {
    if (!busName)
        return;
    QVariantMap changed;
    for (const QString& name : properties)
        changed.insert(name, propertyValue(name));
    QDBusMessage signal =
        QDBusMessage::createSignal(objectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("PropertiesChanged"));
    // The arguments are the interface, the new values and the names of properties to be fetched
    // again; the last list is empty because the values are sent along.
    signal << playerInterface << changed << QStringList();
    // Sent on the service's own connection, so the sender is the owner of the bus name that
    // clients follow.
    QDBusConnection(m_connectionName).send(signal);
}

void MprisService::sendSeeked() {
    if (!busName)
        return;
    QDBusMessage signal =
        QDBusMessage::createSignal(objectPath, playerInterface, QStringLiteral("Seeked"));
    // Same unit as Position. The value is the position when this queued call runs, which can be
    // slightly past the seek target.
    signal << static_cast<qlonglong>(player.Position() * 1e6);
    QDBusConnection(m_connectionName).send(signal);
}

// ---- controls -------------------------------------------------------------------------

void SystemMediaTransportControlsDisplayUpdater::ClearAll() {
    // Resets the updater's own fields; the bus goes on showing the old track until Update() is
    // called.
    Type = MediaPlaybackType::Unknown;
    m_music = {};
}

void SystemMediaTransportControlsDisplayUpdater::Update() {
    m_owner.publishDisplay(*this);
}

SystemMediaTransportControls::SystemMediaTransportControls(MediaPlayer& player)
    : m_player(player) {
    m_mpris = new MprisService(*this, player);
    // Ownership by parent: the service is deleted in ~QObject, after this class's members,
    // including m_mutex, are gone. Its destructor must therefore not use `controls`.
    m_mpris->setParent(this);
    // Queued, so the signal is sent on the service's thread whichever thread the player seeks
    // from.
    connect(&player, &MediaPlayer::Seeked, m_mpris, &MprisService::sendSeeked,
            Qt::QueuedConnection);
}

SystemMediaTransportControls::~SystemMediaTransportControls() = default;

// Defines one getter and setter pair over a flag of m_shown. The inner block releases the mutex
// before changed() is called. Setting the value a flag already has still announces it.
#define ZANDOLE_FLAG(getter, setter, member, property)                                             \
    bool SystemMediaTransportControls::getter() const {                                            \
        std::lock_guard lock(m_mutex);                                                             \
        return m_shown.member;                                                                     \
    }                                                                                              \
    void SystemMediaTransportControls::setter(bool value) {                                        \
        {                                                                                          \
            std::lock_guard lock(m_mutex);                                                         \
            m_shown.member = value;                                                                \
        }                                                                                          \
        changed(property);                                                                         \
    }

// All four are announced because propertyValue combines `enabled` with each of them.
ZANDOLE_FLAG(IsEnabled, setIsEnabled, enabled,
             (QStringList{"CanGoNext", "CanGoPrevious", "CanPlay", "CanPause"}))
ZANDOLE_FLAG(IsPlayEnabled, setIsPlayEnabled, play, (QStringList{"CanPlay"}))
ZANDOLE_FLAG(IsPauseEnabled, setIsPauseEnabled, pause, (QStringList{"CanPause"}))
ZANDOLE_FLAG(IsNextEnabled, setIsNextEnabled, next, (QStringList{"CanGoNext"}))
ZANDOLE_FLAG(IsPreviousEnabled, setIsPreviousEnabled, previous, (QStringList{"CanGoPrevious"}))
#undef ZANDOLE_FLAG

MediaPlaybackStatus SystemMediaTransportControls::PlaybackStatus() const {
    std::lock_guard lock(m_mutex);
    return m_shown.status;
}

// After Stop() has set m_stopped, a Paused report is stored as Stopped and the mark stays. Playing
// clears the mark, so the next Paused is shown as Paused; other values clear it too.
void SystemMediaTransportControls::setPlaybackStatus(MediaPlaybackStatus value) {
    {
        std::lock_guard lock(m_mutex);
        // After a stop the player is paused at the start: it stays "stopped" until it
        // plays again (or closes).
        if (m_stopped && value == MediaPlaybackStatus::Paused)
            value = MediaPlaybackStatus::Stopped;
        else
            m_stopped = false;
        m_shown.status = value;
    }
    changed({QStringLiteral("PlaybackStatus")});
}

void SystemMediaTransportControls::showStopped() {
    {
        // Mark and status change under one lock, so a setPlaybackStatus on another thread cannot
        // fall between them.
        std::lock_guard lock(m_mutex);
        m_stopped = true;
        m_shown.status = MediaPlaybackStatus::Stopped;
    }
    changed({QStringLiteral("PlaybackStatus")});
}

OptionalText SystemMediaTransportControls::BusName() const {
    // Read without the mutex: busName is set just while the service is being constructed.
    return m_mpris->busName;
}

SystemMediaTransportControls::Snapshot SystemMediaTransportControls::Current() const {
    // Returns a copy, so callers can use it after the lock is gone and see fields that belong
    // together.
    std::lock_guard lock(m_mutex);
    return m_shown;
}

void SystemMediaTransportControls::publishDisplay(
    const SystemMediaTransportControlsDisplayUpdater& updater) {
    {
        std::lock_guard lock(m_mutex);
        m_shown.type = updater.Type;
        m_shown.title = updater.m_music.Title;
        m_shown.artist = updater.m_music.Artist;
        // The number becomes part of mpris:trackid, so clients see a new track after each update,
        // even when title and artist repeat.
        ++m_shown.trackNumber;
    }
    changed({QStringLiteral("Metadata")});
}

// Hands the work to the service's thread. The list is copied into the call, and with m_mpris as
// context Qt drops the call if the service is deleted first. Since values are read later, a flag
// set to true and quickly to false may produce two signals that both say false.
void SystemMediaTransportControls::changed(const QStringList& properties) {
    QMetaObject::invokeMethod(
        m_mpris, [service = m_mpris, properties] { service->sendChanged(properties); },
        Qt::QueuedConnection);
}

} // namespace platform

#include "SystemMediaTransportControls.moc"
