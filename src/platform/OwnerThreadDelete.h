#pragma once

#include <QObject>
#include <memory>
#include <utility>

namespace platform {

// The deleter for QObjects owned by shared pointers. Qt allows a QObject to be
// destroyed only on the thread it belongs to, but the last reference to a shared object
// may be dropped anywhere (a worker task, the media thread). Dropped on its own thread,
// or when no event loop can take it any more (no application, the owner thread has
// ended), the object is deleted at once; otherwise its deletion is posted to its owner
// thread. Deletions still pending when the application object goes away are carried
// out then, so nothing is left behind at exit.
struct DeleteOnOwnerThread {
    void operator()(QObject* object) const;
};

// std::make_shared for QObjects, with the deleter above.
template <typename T, typename... Args> std::shared_ptr<T> makeOwnerThreadShared(Args&&... args) {
    return std::shared_ptr<T>(new T(std::forward<Args>(args)...), DeleteOnOwnerThread{});
}

} // namespace platform
