/*
 * Holds shared track records as rows and turns both list edits and record changes into model
 * signals. Each edit alters the list first, then updates the listening connections, because
 * whether a record is still listened to depends on whether the list still contains it. A record's
 * own PropertyChanged arrives in recordChanged, which maps the member name to a role and announces
 * the rows that hold the record. Views then fetch the new values through data, under the names
 * given by roleNames.
 */
#include "TrackCollection.h"

#include <QQmlEngine>

namespace Data {

TrackCollection::TrackCollection(QObject* parent)
    : QAbstractListModel(parent) {}

namespace {

using SDK::Data::AudioTracks;

// An absent text becomes an invalid QVariant, so QML can tell it from an empty string.
QVariant text(const platform::OptionalText& value) {
    return value ? QVariant(*value) : QVariant();
}

// Maps a PropertyChanged name to its role, or -1 for members outside this table. A new role whose
// value can change needs an entry here as well as in data and roleNames, or views keep showing the
// old value.
int roleOfMember(const QString& member) {
    static const QHash<QString, int> roles{
        {QStringLiteral("Added"), TrackCollection::AddedRole},
        {QStringLiteral("Focused"), TrackCollection::FocusedRole},
        {QStringLiteral("LocalStatus"), TrackCollection::LocalStatusRole},
        {QStringLiteral("PlaybackStatus"), TrackCollection::PlaybackStatusRole},
        {QStringLiteral("DownloadStatus"), TrackCollection::DownloadStatusRole},
        {QStringLiteral("Percent"), TrackCollection::PercentRole},
        {QStringLiteral("BytesDownload"), TrackCollection::BytesDownloadRole},
    };
    return roles.value(member, -1);
}

} // namespace

QObject* TrackCollection::SetCppOwnership(AudioTracks* track) {
    if (track)
        QQmlEngine::setObjectOwnership(track, QQmlEngine::CppOwnership);
    return track;
}

// A record may occupy several rows but must be connected once: UniqueConnection makes a repeated
// call do nothing, so one change does not run recordChanged twice.
void TrackCollection::watch(const AudioTracksPtr& track) {
    if (track)
        connect(track.get(), &AudioTracks::PropertyChanged, this, &TrackCollection::recordChanged,
                Qt::UniqueConnection);
}

// Call after the list has been altered. While another row still holds the record, the shared
// connection has to stay, or that row would stop updating.
void TrackCollection::unwatchIfGone(const AudioTracksPtr& track) {
    if (track && !m_items.contains(track))
        disconnect(track.get(), &AudioTracks::PropertyChanged, this,
                   &TrackCollection::recordChanged);
}

void TrackCollection::recordChanged(const QString& member) {
    const auto* track = qobject_cast<const AudioTracks*>(sender());
    const int role = roleOfMember(member);
    // A name without a role changes nothing that a view reads, so it is dropped before the scan.
    if (!track || role < 0)
        return;
    // The scan does not stop at the first match: a record held in rows 1 and 4 gives two
    // dataChanged signals, each naming just the changed role.
    for (int row = 0; row < count(); ++row) {
        if (m_items.at(row).get() == track) {
            const QModelIndex changed = index(row);
            emit dataChanged(changed, changed, {role});
        }
    }
}

void TrackCollection::append(const AudioTracksPtr& track) {
    insert(m_items.size(), track);
}

// The index may run from 0 to the current size, the latter adding at the end. The model needs the
// row announced before the list grows and closed after it.
void TrackCollection::insert(qsizetype index, const AudioTracksPtr& track) {
    const int row = static_cast<int>(index);
    beginInsertRows({}, row, row);
    m_items.insert(index, track);
    endInsertRows();
    watch(track);
    emit countChanged();
}

void TrackCollection::removeAt(qsizetype index) {
    const int row = static_cast<int>(index);
    beginRemoveRows({}, row, row);
    // This copy of the pointer keeps the record alive until it has been disconnected, even if the
    // list held the last reference.
    const AudioTracksPtr removed = m_items.takeAt(index);
    endRemoveRows();
    unwatchIfGone(removed);
    emit countChanged();
}

bool TrackCollection::removeOne(const AudioTracksPtr& track) {
    const qsizetype index = m_items.indexOf(track);
    if (index < 0)
        return false;
    removeAt(index);
    return true;
}

// The index must name an existing row. Replacing a record with itself keeps its connection, since
// unwatchIfGone still finds it in the list.
void TrackCollection::replace(qsizetype index, const AudioTracksPtr& track) {
    const AudioTracksPtr replaced = std::exchange(m_items[index], track);
    unwatchIfGone(replaced);
    watch(track);
    const QModelIndex changed = this->index(static_cast<int>(index));
    // Without a role list, dataChanged tells views to reread all roles of the row.
    emit dataChanged(changed, changed);
}

void TrackCollection::clear() {
    // An empty list has no valid row range (it would be 0 to -1), and its count does not change.
    if (m_items.isEmpty())
        return;
    beginRemoveRows({}, 0, count() - 1);
    // Emptying the list before the loop lets unwatchIfGone find no remaining row, so each record
    // is disconnected.
    const AudioTrackList removed = std::exchange(m_items, {});
    endRemoveRows();
    for (const AudioTracksPtr& track : removed)
        unwatchIfGone(track);
    emit countChanged();
}

void TrackCollection::assign(const AudioTrackList& tracks) {
    // When both the old and the new content have entries, countChanged is emitted twice, and
    // handlers of the first one see a count of 0.
    clear();
    if (tracks.isEmpty())
        return;
    beginInsertRows({}, 0, static_cast<int>(tracks.size()) - 1);
    m_items = tracks;
    endInsertRows();
    for (const AudioTracksPtr& track : tracks)
        watch(track);
    emit countChanged();
}

int TrackCollection::rowCount(const QModelIndex& parent) const {
    // A flat list: rows have no children, so a valid parent has none.
    return parent.isValid() ? 0 : count();
}

QVariant TrackCollection::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count())
        return {};
    // The list may hold null pointers; such a row counts but gives no values.
    AudioTracks* track = m_items.at(index.row()).get();
    if (!track)
        return {};
    switch (role) {
    case TrackRole:
        return QVariant::fromValue(SetCppOwnership(track));
    case PostRole:
        return text(track->post);
    case AidRole:
        return text(track->aid);
    case OwnerIdRole:
        return text(track->owner_id);
    case ArtistRole:
        return text(track->artist);
    case TitleRole:
        return text(track->title);
    case DurationRole:
        return text(track->duration);
    case UrlRole:
        return text(track->url);
    case LocalUriRole:
        return text(track->localUri);
    case AddedRole:
        return track->Added();
    case FocusedRole:
        return track->Focused();
    case LocalStatusRole:
        return track->LocalStatus();
    case PlaybackStatusRole:
        return track->PlaybackStatus();
    case DownloadStatusRole:
        // Passed as a plain int, so QML receives a number rather than an enum type.
        return static_cast<int>(track->DownloadStatus());
    case PercentRole:
        return track->Percent();
    case BytesDownloadRole:
        return text(track->BytesDownload());
    default:
        return {};
    }
}

QHash<int, QByteArray> TrackCollection::roleNames() const {
    return {
        {TrackRole, "track"},
        {PostRole, "post"},
        {AidRole, "aid"},
        {OwnerIdRole, "owner_id"},
        {ArtistRole, "artist"},
        {TitleRole, "title"},
        {DurationRole, "duration"},
        {UrlRole, "url"},
        {LocalUriRole, "localUri"},
        {AddedRole, "Added"},
        {FocusedRole, "Focused"},
        {LocalStatusRole, "LocalStatus"},
        {PlaybackStatusRole, "PlaybackStatus"},
        {DownloadStatusRole, "DownloadStatus"},
        {PercentRole, "Percent"},
        {BytesDownloadRole, "BytesDownload"},
    };
}

// A null entry also gives null, as SetCppOwnership passes null through.
QObject* TrackCollection::get(int index) const {
    if (index < 0 || index >= count())
        return nullptr;
    return SetCppOwnership(m_items.at(index).get());
}

} // namespace Data
