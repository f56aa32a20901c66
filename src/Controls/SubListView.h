#pragma once

#include "platform/Elements.h"
#include "service/TrackCollection.h"

#include <QColor>
#include <QPointer>
#include <QQmlEngine>
#include <QSortFilterProxyModel>
#include <functional>

namespace Zandole {

using SDK::Data::AudioTrackList;
using SDK::Data::AudioTracksPtr;

// A grouped view of a track list: the rows of the source list reordered so that the
// tracks of one group stand together, groups in the order in which their name first
// occurs, inside a group the list's order. The group of a row is the record's `post`
// text as it was when the row entered the list (or the page's own group key): a row
// replaced in place (a running download put in place of its entry) keeps its group and
// its place.
class TrackGroupingModel : public QSortFilterProxyModel {
    Q_OBJECT
    QML_ANONYMOUS

public:
    enum Roles { GroupRole = Data::TrackCollection::TrackRole + 1 };

    // The group of a record as it enters the list.
    using GroupKey = std::function<QString(const SDK::Data::AudioTracks&)>;

    explicit TrackGroupingModel(Data::TrackCollection* source, QObject* parent = nullptr);

    // Groups the rows by `key` from now on (an empty key: by `post` again) and regroups
    // the rows shown.
    void setGroupKey(GroupKey key);

    // The records in view order.
    AudioTrackList Items() const;
    AudioTracksPtr itemAt(int row) const;
    // The row of the source list shown at view row `row`.
    int sourceRowOf(int row) const { return mapToSource(index(row, 0)).row(); }

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    void captureGroups();
    void rankGroups();
    QString groupOf(const AudioTracksPtr& track) const;

    Data::TrackCollection* m_source;
    GroupKey m_key;
    QStringList m_groups;  // per source row
    QList<int> m_rank;     // per source row: the order of its group's first occurrence
};

// A list with its grouped view (the page's collection view source): `Source` holds the
// records, `View` shows them grouped.
class CollectionViewSource : public QObject {
    Q_OBJECT
    QML_ANONYMOUS

public:
    explicit CollectionViewSource(QObject* parent = nullptr);

    Data::TrackCollection& Source() { return m_source; }
    TrackGroupingModel& View() { return m_view; }
    void setSource(const AudioTrackList& tracks) { m_source.assign(tracks); }

private:
    Data::TrackCollection m_source;
    TrackGroupingModel m_view;
};

enum class ListViewSelectionMode { None, Single, Multiple };

// The state of a track list view: its items source (a plain track list or a grouped
// view), its selection, the top margin of its items and the vertical offset its view
// reports. The QML view (Controls/SubListViewView.qml) shows `itemsSource` in a
// ListView and calls PrepareContainerForItemOverride for every
// row it prepares.
class SubListView : public platform::UIElement {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QObject* itemsSource READ itemsSourceObject NOTIFY ItemsSourceChanged)
    Q_PROPERTY(bool grouped READ isGrouped NOTIFY ItemsSourceChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(bool multipleSelection READ isMultipleSelection NOTIFY SelectionModeChanged)
    Q_PROPERTY(int selectionRevision READ selectionRevision NOTIFY SelectionChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY SelectionChanged)
    Q_PROPERTY(double itemsTopMargin READ itemsTopMargin WRITE setItemsTopMargin NOTIFY itemsTopMarginChanged)
    Q_PROPERTY(double pendingOffset READ pendingOffset NOTIFY ItemsSourceChanged)

public:
    explicit SubListView(QObject* parent = nullptr);

    // A plain list. With `keepOffset` the view keeps its scroll position (the new list
    // shows the same records).
    void setItemsSource(Data::TrackCollection* tracks, bool keepOffset = false);
    // A grouped view.
    void setItemsSource(TrackGroupingModel* view, bool keepOffset = false);
    // The plain list shown; null while a grouped view is shown.
    Data::TrackCollection* PlainItemsSource() const;
    TrackGroupingModel* GroupedItemsSource() const;
    bool isGrouped() const { return GroupedItemsSource() != nullptr; }

    // The records shown, in view order.
    AudioTrackList Items() const;
    int count() const;
    AudioTracksPtr itemAt(int row) const;

    ListViewSelectionMode SelectionMode() const { return m_mode; }
    // None clears the selection; Single keeps only the selected item.
    void setSelectionMode(ListViewSelectionMode mode);
    bool isMultipleSelection() const { return m_mode == ListViewSelectionMode::Multiple; }
    // The first selected record; null when none.
    AudioTracksPtr SelectedItem() const { return m_selected.isEmpty() ? nullptr : m_selected.first(); }
    // Single mode: the only selected record. Multiple mode: added to the selection.
    void setSelectedItem(const AudioTracksPtr& track);
    // In the order of selection.
    const AudioTrackList& SelectedItems() const { return m_selected; }
    void Select(const AudioTracksPtr& track);
    void Deselect(const AudioTracksPtr& track);
    void SelectAll();
    Q_INVOKABLE bool isSelected(int row) const;
    int selectionRevision() const { return m_revision; }
    int selectedCount() const { return static_cast<int>(m_selected.size()); }

    double itemsTopMargin() const { return m_topMargin; }
    void setItemsTopMargin(double top);

    // The last vertical offset the view reported.
    double VerticalOffset() const { return m_offset; }
    // The offset the view goes back to after a change of items source; -1 for the top.
    double pendingOffset() const { return m_pendingOffset; }

    // The background of row `index` as the list prepares its container: in a window
    // wider than "MiddleWindowSize" every even row is shaded (by the theme) and every
    // odd one transparent; otherwise `current` stays.
    Q_INVOKABLE QColor PrepareContainerForItemOverride(int index, const QColor& current) const;
    // The view's scroll viewer is about to show `nextOffset`.
    Q_INVOKABLE void reportViewChanging(double nextOffset);

signals:
    void ItemsSourceChanged();
    void countChanged();
    void SelectionModeChanged();
    void SelectionChanged();
    void itemsTopMarginChanged();
    // The view-changing event of the list's scroll viewer.
    void ViewChanging(double nextOffset);

private:
    void setModel(QAbstractItemModel* model, bool keepOffset);
    QObject* itemsSourceObject() const { return m_model.data(); }
    void selectionChanged();

    QPointer<QAbstractItemModel> m_model;
    QMetaObject::Connection m_countConnection[3];
    ListViewSelectionMode m_mode = ListViewSelectionMode::Single;
    AudioTrackList m_selected;
    int m_revision = 0;
    double m_topMargin = 0;
    double m_offset = 0;
    double m_pendingOffset = -1;
};

} // namespace Zandole
