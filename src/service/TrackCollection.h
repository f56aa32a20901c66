#pragma once

#include "AudioTracks.h"

#include <QAbstractListModel>

namespace Data {

using SDK::Data::AudioTrackList;
using SDK::Data::AudioTracksPtr;

// An observable list of track records: every change emits the precise row signals
// (insert, remove, replace), never a reset for a single change, so bound views keep
// their state. Changed on the UI thread only.
class TrackCollection : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Roles { TrackRole = Qt::UserRole + 1 };

    explicit TrackCollection(QObject* parent = nullptr);

    int count() const { return static_cast<int>(m_items.size()); }
    bool isEmpty() const { return m_items.isEmpty(); }
    const AudioTracksPtr& at(qsizetype index) const { return m_items.at(index); }
    const AudioTrackList& items() const { return m_items; }
    qsizetype indexOf(const AudioTracksPtr& track) const { return m_items.indexOf(track); }
    bool contains(const AudioTracksPtr& track) const { return m_items.contains(track); }

    void append(const AudioTracksPtr& track);
    void insert(qsizetype index, const AudioTracksPtr& track);
    void removeAt(qsizetype index);
    // Removes the first occurrence; false when the record is not in the list.
    bool removeOne(const AudioTracksPtr& track);
    void replace(qsizetype index, const AudioTracksPtr& track);
    // Removes every entry (one removal of all rows).
    void clear();
    // Replaces the content with `tracks` (a removal of all rows, then one insertion).
    void assign(const AudioTrackList& tracks);

    // QAbstractListModel
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE QObject* get(int index) const;

signals:
    void countChanged();

private:
    AudioTrackList m_items;
};

} // namespace Data
