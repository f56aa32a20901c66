#pragma once

#include "MediaSource.h"

#include <QList>
#include <QObject>
#include <memory>
#include <mutex>

namespace platform {

class MediaPlaybackList;
using MediaPlaybackListPtr = std::shared_ptr<MediaPlaybackList>;

// An ordered list of playback items with a current item, auto-repeat and shuffle.
// Safe to use from any thread. Its signals follow the threading rule of MediaPlayer:
// emitted on the media event thread, never on the caller's, in the order of the
// changes.
class MediaPlaybackList : public QObject, public std::enable_shared_from_this<MediaPlaybackList> {
    Q_OBJECT

public:
    static MediaPlaybackListPtr Create();

    // Items.
    void AppendItem(const MediaPlaybackItemPtr& item);
    // Removes every item; the current item becomes none.
    void ClearItems();
    QList<MediaPlaybackItemPtr> Items() const;
    qsizetype ItemCount() const;

    // -1 when there is no current item.
    int CurrentItemIndex() const;
    MediaPlaybackItemPtr CurrentItem() const;

    // Makes item `index` current; moving to the current index starts it again.
    // std::out_of_range for an index outside the list.
    MediaPlaybackItemPtr MoveTo(int index);
    // Next / previous in play order (the shuffled order while shuffle is on). At an end
    // of the order they wrap when auto-repeat is on, otherwise nothing moves and the
    // result is null.
    MediaPlaybackItemPtr MoveNext();
    MediaPlaybackItemPtr MovePrevious();

    bool AutoRepeatEnabled() const;
    void setAutoRepeatEnabled(bool value);
    bool ShuffleEnabled() const;
    // Turning shuffle on draws a new random order of all items.
    void setShuffleEnabled(bool value);
    // The play order as item indexes: the list's own order, or the shuffled one.
    QList<int> PlayOrder() const;

signals:
    // The current item changed; either may be null.
    void CurrentItemChanged(platform::MediaPlaybackItemPtr newItem,
                            platform::MediaPlaybackItemPtr oldItem);
    // For the player that has this list as its source: open `item` now (null: close),
    // from the start also when it was current already. Raised before CurrentItemChanged.
    void ItemSelected(platform::MediaPlaybackItemPtr item);

private:
    MediaPlaybackList() = default;
    MediaPlaybackItemPtr moveToLocked(std::unique_lock<std::mutex>& lock, int index);
    MediaPlaybackItemPtr step(int direction);
    void ensureOrderLocked() const;
    void raise(MediaPlaybackItemPtr newItem, MediaPlaybackItemPtr oldItem, bool changed);

    mutable std::mutex m_mutex;
    QList<MediaPlaybackItemPtr> m_items;
    int m_current = -1;
    bool m_autoRepeat = false;
    bool m_shuffle = false;
    mutable QList<int> m_order; // shuffled order; rebuilt when stale
    mutable bool m_orderStale = true;
};

} // namespace platform

Q_DECLARE_METATYPE(platform::MediaPlaybackItemPtr)
