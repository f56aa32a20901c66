/*
 * Holds the models and state behind the track list: a proxy that brings the rows of a group
 * together, a source that owns a list with its proxy, and the view's selection and scroll offset.
 * A change in the source list updates the proxy's groups and ranks first, then its row order.
 * SubListView reads records through either kind of model and owns neither. It keeps the selection
 * as records, not row numbers, so reordering rows does not disturb it.
 */
#include "SubListView.h"

#include "app/App.h"
#include "app/ApplicationResources.h"
#include "platform/Window.h"

#include <QHash>

namespace Zandole {

// --- TrackGroupingModel ---

TrackGroupingModel::TrackGroupingModel(Data::TrackCollection* source, QObject* parent)
    : QSortFilterProxyModel(parent), m_source(source) {
    // The groups are captured before the proxy maps the new rows, and the order is
    // rebuilt after, since a new row can change the rank of the rows already shown.
    connect(source, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        // Ascending order puts each group at its own source row: for new rows 2 and 3, the old
        // entry 2 ends up at 4.
        for (int row = first; row <= last; ++row)
            m_groups.insert(row, groupOf(m_source->at(row)));
        rankGroups();
    });
    connect(source, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex&, int first, int last) {
        // Removing a group's first row can change the order of the groups, so the ranks are
        // counted again.
        m_groups.remove(first, last - first + 1);
        rankGroups();
    });
    // Connected ahead of setSourceModel, so that after a reset the groups are ready when the proxy
    // maps the rows again.
    connect(source, &QAbstractItemModel::modelReset, this, &TrackGroupingModel::captureGroups);
    captureGroups();
    setSourceModel(source);
    // Slots run in the order of their connection. These come after setSourceModel, so the proxy
    // has already handled the change when invalidate sorts everything anew.
    connect(source, &QAbstractItemModel::rowsInserted, this, [this] { invalidate(); });
    connect(source, &QAbstractItemModel::rowsRemoved, this, [this] { invalidate(); });
    // With this off, a changed record does not make the proxy sort again; the order is renewed
    // through invalidate.
    setDynamicSortFilter(false);
    // Sets the sort column. Without one the proxy would keep the source order and not call
    // lessThan.
    sort(0);
}

void TrackGroupingModel::captureGroups() {
    m_groups.clear();
    m_groups.reserve(m_source->count());
    for (const AudioTracksPtr& track : m_source->items())
        m_groups.append(groupOf(track));
    rankGroups();
}

// The record must not be null. Without a key, a record that has no `post` falls into the group
// with the empty name.
QString TrackGroupingModel::groupOf(const AudioTracksPtr& track) const {
    return m_key ? m_key(*track) : track->post.value_or(QString());
}

void TrackGroupingModel::setGroupKey(GroupKey key) {
    m_key = std::move(key);
    // Reads the records as they are now, so a row replaced in place takes its new record's group
    // here.
    captureGroups();
    invalidate();
}

// A new group gets the number of groups seen before it as its rank. Groups B, A, B give ranks 0,
// 1, 0, so the view shows source rows 0, 2, 1.
void TrackGroupingModel::rankGroups() {
    QHash<QString, int> first;
    m_rank.clear();
    m_rank.reserve(m_groups.size());
    for (const QString& group : std::as_const(m_groups)) {
        auto it = first.constFind(group);
        if (it == first.constEnd())
            it = first.insert(group, int(first.size()));
        m_rank.append(*it);
    }
}

bool TrackGroupingModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const int l = left.row();
    const int r = right.row();
    if (m_rank.value(l) != m_rank.value(r))
        return m_rank.value(l) < m_rank.value(r);
    // Both indexes are source rows, so this tie-break keeps the list's order inside a group.
    return l < r;
}

QVariant TrackGroupingModel::data(const QModelIndex& index, int role) const {
    if (role == GroupRole) {
        const int row = mapToSource(index).row();
        // An invalid index maps to row -1 and yields an empty value.
        return row >= 0 && row < m_groups.size() ? QVariant(m_groups.at(row)) : QVariant();
    }
    return QSortFilterProxyModel::data(index, role);
}

QHash<int, QByteArray> TrackGroupingModel::roleNames() const {
    QHash<int, QByteArray> roles = m_source->roleNames();
    roles.insert(GroupRole, "group");
    return roles;
}

AudioTrackList TrackGroupingModel::Items() const {
    AudioTrackList items;
    items.reserve(rowCount());
    for (int row = 0; row < rowCount(); ++row)
        items.append(m_source->at(sourceRowOf(row)));
    return items;
}

AudioTracksPtr TrackGroupingModel::itemAt(int row) const {
    if (row < 0 || row >= rowCount())
        return nullptr;
    return m_source->at(sourceRowOf(row));
}

// --- CollectionViewSource ---

CollectionViewSource::CollectionViewSource(QObject* parent)
    : QObject(parent), m_view(&m_source) {
    // Both objects are members. Without this the QML engine could take over a parentless object
    // handed to it and delete it.
    QQmlEngine::setObjectOwnership(&m_source, QQmlEngine::CppOwnership);
    QQmlEngine::setObjectOwnership(&m_view, QQmlEngine::CppOwnership);
}

// --- SubListView ---

SubListView::SubListView(QObject* parent) : platform::UIElement(parent) {}

void SubListView::setItemsSource(Data::TrackCollection* tracks, bool keepOffset) {
    setModel(tracks, keepOffset);
}

void SubListView::setItemsSource(TrackGroupingModel* view, bool keepOffset) {
    setModel(view, keepOffset);
}

void SubListView::setModel(QAbstractItemModel* model, bool keepOffset) {
    // Cuts the ties to the previous model, whose changes must no longer raise countChanged here.
    for (auto& connection : m_countConnection)
        disconnect(connection);
    if (model) {
        // The view must never take the model over: it belongs to its page.
        QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
        m_countConnection[0] = connect(model, &QAbstractItemModel::rowsInserted, this, &SubListView::countChanged);
        m_countConnection[1] = connect(model, &QAbstractItemModel::rowsRemoved, this, &SubListView::countChanged);
        m_countConnection[2] = connect(model, &QAbstractItemModel::layoutChanged, this, &SubListView::countChanged);
    }
    m_model = model;
    // Set before ItemsSourceChanged, which is also the notify signal of pendingOffset. At offset
    // 120, keeping it gives a pending offset of 120; otherwise it is -1 and the stored offset
    // returns to 0.
    m_pendingOffset = keepOffset ? m_offset : -1;
    if (!keepOffset)
        m_offset = 0;
    emit ItemsSourceChanged();
    emit countChanged();
}

Data::TrackCollection* SubListView::PlainItemsSource() const {
    return qobject_cast<Data::TrackCollection*>(m_model.data());
}

TrackGroupingModel* SubListView::GroupedItemsSource() const {
    return qobject_cast<TrackGroupingModel*>(m_model.data());
}

AudioTrackList SubListView::Items() const {
    if (const auto* plain = PlainItemsSource())
        return plain->items();
    if (const auto* grouped = GroupedItemsSource())
        return grouped->Items();
    return {};
}

int SubListView::count() const { return m_model ? m_model->rowCount() : 0; }

AudioTracksPtr SubListView::itemAt(int row) const {
    if (const auto* plain = PlainItemsSource())
        return row >= 0 && row < plain->count() ? plain->at(row) : nullptr;
    if (const auto* grouped = GroupedItemsSource())
        return grouped->itemAt(row);
    return nullptr;
}

void SubListView::setSelectionMode(ListViewSelectionMode mode) {
    m_mode = mode;
    if (mode == ListViewSelectionMode::None)
        m_selected.clear();
    else if (mode == ListViewSelectionMode::Single && m_selected.size() > 1)
        m_selected = {m_selected.first()};
    emit SelectionModeChanged();
    selectionChanged();
}

void SubListView::setSelectedItem(const AudioTracksPtr& track) {
    if (m_mode == ListViewSelectionMode::None)
        return;
    // In Single mode null clears the selection; in Multiple mode Select ignores it.
    if (m_mode == ListViewSelectionMode::Single) {
        if (track)
            m_selected = {track};
        else
            m_selected.clear();
        selectionChanged();
        return;
    }
    Select(track);
}

void SubListView::Select(const AudioTracksPtr& track) {
    if (!track || m_mode == ListViewSelectionMode::None || m_selected.contains(track))
        return;
    if (m_mode == ListViewSelectionMode::Single)
        m_selected.clear();
    m_selected.append(track);
    selectionChanged();
}

void SubListView::Deselect(const AudioTracksPtr& track) {
    if (m_selected.removeOne(track))
        selectionChanged();
}

void SubListView::SelectAll() {
    if (m_mode != ListViewSelectionMode::Multiple)
        return;
    for (const AudioTracksPtr& track : Items())
        if (!m_selected.contains(track))
            m_selected.append(track);
    // Signalled once for the whole batch; calling Select in the loop would signal for each added
    // record.
    selectionChanged();
}

bool SubListView::isSelected(int row) const {
    const AudioTracksPtr track = itemAt(row);
    return track && m_selected.contains(track);
}

void SubListView::selectionChanged() {
    // isSelected is a method, so a QML binding cannot notice that its result changed. Reading the
    // revision as well makes the binding run again, and so the number must rise before the signal.
    ++m_revision;
    emit SelectionChanged();
}

void SubListView::setItemsTopMargin(double top) {
    m_topMargin = top;
    emit itemsTopMarginChanged();
}

QColor SubListView::PrepareContainerForItemOverride(int index, const QColor& current) const {
    // A width equal to the limit still counts as narrow and keeps `current`.
    if (platform::Window::Current().BoundsWidth() <= ApplicationResources::instance().middleWindowSize())
        return current;
    if (index % 2 != 0)
        return QColor(Qt::transparent);
    // Without a current App the light shade is used.
    const bool dark = App::Current() && App::Current()->clrTest;
    return dark ? QColor(30, 30, 30, 255) : QColor(225, 225, 225, 255);
}

void SubListView::reportViewChanging(double nextOffset) {
    m_offset = nextOffset;
    // Once the view reports an offset of its own, the one kept for it is spent.
    m_pendingOffset = -1;
    emit ViewChanging(nextOffset);
}

} // namespace Zandole
