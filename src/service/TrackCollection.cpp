#include "TrackCollection.h"

namespace Data {

TrackCollection::TrackCollection(QObject* parent)
    : QAbstractListModel(parent) {}

void TrackCollection::append(const AudioTracksPtr& track) {
    insert(m_items.size(), track);
}

void TrackCollection::insert(qsizetype index, const AudioTracksPtr& track) {
    const int row = static_cast<int>(index);
    beginInsertRows({}, row, row);
    m_items.insert(index, track);
    endInsertRows();
    emit countChanged();
}

void TrackCollection::removeAt(qsizetype index) {
    const int row = static_cast<int>(index);
    beginRemoveRows({}, row, row);
    m_items.removeAt(index);
    endRemoveRows();
    emit countChanged();
}

bool TrackCollection::removeOne(const AudioTracksPtr& track) {
    const qsizetype index = m_items.indexOf(track);
    if (index < 0)
        return false;
    removeAt(index);
    return true;
}

void TrackCollection::replace(qsizetype index, const AudioTracksPtr& track) {
    m_items[index] = track;
    const QModelIndex changed = this->index(static_cast<int>(index));
    emit dataChanged(changed, changed);
}

void TrackCollection::clear() {
    if (m_items.isEmpty())
        return;
    beginRemoveRows({}, 0, count() - 1);
    m_items.clear();
    endRemoveRows();
    emit countChanged();
}

void TrackCollection::assign(const AudioTrackList& tracks) {
    clear();
    if (tracks.isEmpty())
        return;
    beginInsertRows({}, 0, static_cast<int>(tracks.size()) - 1);
    m_items = tracks;
    endInsertRows();
    emit countChanged();
}

int TrackCollection::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant TrackCollection::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count() || role != TrackRole)
        return {};
    return QVariant::fromValue(static_cast<QObject*>(m_items.at(index.row()).get()));
}

QHash<int, QByteArray> TrackCollection::roleNames() const {
    return {{TrackRole, "track"}};
}

QObject* TrackCollection::get(int index) const {
    if (index < 0 || index >= count())
        return nullptr;
    return m_items.at(index).get();
}

} // namespace Data
