/*
 * Holds playback items and moves a current index through them, in list order or in a shuffled one.
 * One mutex guards the state. MoveTo and step both end in moveToLocked, which sets the index,
 * releases the lock and lets raise post the signals to MediaEventThread. The shuffled order is a
 * list of indices into the items, drawn only when it is needed and marked stale.
 */
#include "MediaPlaybackList.h"

#include "MediaPlayer.h"

#include <QRandomGenerator>
#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace platform {

namespace {
// Runs during static initialisation, so Qt knows the pointer type before a queued signal has to
// carry it.
const int itemPtrMetaType = qRegisterMetaType<MediaPlaybackItemPtr>();
}

MediaPlaybackListPtr MediaPlaybackList::Create() {
    // raise calls shared_from_this, which needs a shared pointer to own the list already.
    return MediaPlaybackListPtr(new MediaPlaybackList);
}

void MediaPlaybackList::AppendItem(const MediaPlaybackItemPtr& item) {
    std::lock_guard lock(m_mutex);
    m_items.append(item);
    // The next shuffled step draws a whole new order; the current index stays valid because items
    // are added at the end.
    m_orderStale = true;
}

void MediaPlaybackList::ClearItems() {
    MediaPlaybackItemPtr old;
    {
        std::lock_guard lock(m_mutex);
        // Looked up before the items go, as the index means nothing afterwards.
        old = m_current >= 0 ? m_items.at(m_current) : nullptr;
        m_items.clear();
        m_order.clear();
        m_orderStale = true;
        m_current = -1;
    }
    if (old)
        raise(nullptr, old, true);
}

QList<MediaPlaybackItemPtr> MediaPlaybackList::Items() const {
    std::lock_guard lock(m_mutex);
    return m_items;
}

qsizetype MediaPlaybackList::ItemCount() const {
    std::lock_guard lock(m_mutex);
    return m_items.size();
}

int MediaPlaybackList::CurrentItemIndex() const {
    std::lock_guard lock(m_mutex);
    return m_current;
}

MediaPlaybackItemPtr MediaPlaybackList::CurrentItem() const {
    std::lock_guard lock(m_mutex);
    return m_current >= 0 ? m_items.at(m_current) : nullptr;
}

MediaPlaybackItemPtr MediaPlaybackList::MoveTo(int index) {
    std::unique_lock lock(m_mutex);
    if (index < 0 || index >= m_items.size())
        throw std::out_of_range("playback list index out of range");
    return moveToLocked(lock, index);
}

MediaPlaybackItemPtr MediaPlaybackList::moveToLocked(std::unique_lock<std::mutex>& lock,
                                                     int index) {
    MediaPlaybackItemPtr old = m_current >= 0 ? m_items.at(m_current) : nullptr;
    MediaPlaybackItemPtr item = m_items.at(index);
    // Indices are compared, not items, so the same item held at two places counts as a change.
    // Selecting the current index again raises only ItemSelected.
    const bool changed = index != m_current;
    m_current = index;
    // The mutex is not recursive, so it is released before raise; the caller no longer holds it on
    // return.
    lock.unlock();
    raise(item, old, changed);
    return item;
}

MediaPlaybackItemPtr MediaPlaybackList::MoveNext() {
    return step(+1);
}

MediaPlaybackItemPtr MediaPlaybackList::MovePrevious() {
    return step(-1);
}

MediaPlaybackItemPtr MediaPlaybackList::step(int direction) {
    std::unique_lock lock(m_mutex);
    const int count = static_cast<int>(m_items.size());
    if (count == 0)
        return nullptr;
    if (m_shuffle)
        ensureOrderLocked();
    // A position counts along the play order, an index along m_items; without shuffle they are the
    // same.
    auto indexAt = [&](int position) { return m_shuffle ? m_order.at(position) : position; };
    int position = -1;
    if (m_current >= 0)
        position = m_shuffle ? static_cast<int>(m_order.indexOf(m_current)) : m_current;
    int next;
    // With no current item, going forward starts at the first position and going back at the last.
    if (position < 0)
        next = direction > 0 ? 0 : count - 1;
    else
        next = position + direction;
    if (next < 0 || next >= count) {
        // At either end without repeat, the current item stays and no signal is raised.
        if (!m_autoRepeat)
            return nullptr;
        // Adding count keeps the remainder from going negative: with 5 items, 5 wraps to 0 and -1
        // to 4.
        next = (next + count) % count;
    }
    return moveToLocked(lock, indexAt(next));
}

void MediaPlaybackList::ensureOrderLocked() const {
    if (!m_orderStale && m_order.size() == m_items.size())
        return;
    m_order.resize(m_items.size());
    std::iota(m_order.begin(), m_order.end(), 0);
    // Fisher-Yates
    auto* random = QRandomGenerator::global();
    // The upper bound of bounded is exclusive, hence i + 1, so an entry may stay in place. With 3
    // entries, the draws are from 0 to 2, then from 0 to 1.
    for (qsizetype i = m_order.size() - 1; i > 0; --i)
        std::swap(m_order[i], m_order[random->bounded(static_cast<int>(i + 1))]);
    m_orderStale = false;
}

bool MediaPlaybackList::AutoRepeatEnabled() const {
    std::lock_guard lock(m_mutex);
    return m_autoRepeat;
}

void MediaPlaybackList::setAutoRepeatEnabled(bool value) {
    std::lock_guard lock(m_mutex);
    m_autoRepeat = value;
}

bool MediaPlaybackList::ShuffleEnabled() const {
    std::lock_guard lock(m_mutex);
    return m_shuffle;
}

void MediaPlaybackList::setShuffleEnabled(bool value) {
    std::lock_guard lock(m_mutex);
    // Only switching from off to on asks for a new order; setting true again keeps the one in use.
    if (value && !m_shuffle)
        m_orderStale = true;
    m_shuffle = value;
}

QList<int> MediaPlaybackList::PlayOrder() const {
    std::lock_guard lock(m_mutex);
    if (m_shuffle) {
        // May draw the order now; the steps that follow use the same one until it becomes stale.
        ensureOrderLocked();
        return m_order;
    }
    QList<int> order(m_items.size());
    std::iota(order.begin(), order.end(), 0);
    return order;
}

void MediaPlaybackList::raise(MediaPlaybackItemPtr newItem, MediaPlaybackItemPtr oldItem,
                              bool changed) {
    // The captured pointer keeps the list alive until the posted signals are out. ItemSelected
    // comes before CurrentItemChanged.
    MediaEventThread::Post([self = shared_from_this(), newItem, oldItem, changed] {
        emit self->ItemSelected(newItem);
        if (changed)
            emit self->CurrentItemChanged(newItem, oldItem);
    });
}

} // namespace platform
