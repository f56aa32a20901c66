#pragma once

#include "AudioTracks.h"

#include <QAbstractListModel>

namespace Data {

using SDK::Data::AudioTrackList;
using SDK::Data::AudioTracksPtr;

// An observable list of track records: every change emits the precise row signals
// (insert, remove, replace), never a reset for a single change, so bound views keep
// their state. Changed on the UI thread only.
//
// Ownership towards QML: the records belong to their shared pointers, never to the QML
// engine. Views bind to the rows' roles (one per member, kept current: a record's
// change is a dataChanged of its rows); the "track" role and get() hand out the record
// itself only after marking it CppOwnership, so the JavaScript garbage collector never
// deletes a record the shared pointers still own. C++ code that hands a record to QML
// by any other way must do the same (SetCppOwnership).
class TrackCollection : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Roles {
        TrackRole = Qt::UserRole + 1,
        PostRole,
        AidRole,
        OwnerIdRole,
        ArtistRole,
        TitleRole,
        DurationRole,
        UrlRole,
        LocalUriRole,
        AddedRole,
        FocusedRole,
        LocalStatusRole,
        PlaybackStatusRole,
        DownloadStatusRole,
        PercentRole,
        BytesDownloadRole,
    };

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

    // The record at `index` (null when out of range), owned by C++ (see above).
    Q_INVOKABLE QObject* get(int index) const;

    // Marks a record as owned by C++ for the QML engine; returns it.
    static QObject* SetCppOwnership(SDK::Data::AudioTracks* track);

signals:
    void countChanged();

private:
    // Keeps the rows' roles current while `track` is in the list.
    void watch(const AudioTracksPtr& track);
    void unwatchIfGone(const AudioTracksPtr& track);
    void recordChanged(const QString& member);

    AudioTrackList m_items;
};

} // namespace Data
