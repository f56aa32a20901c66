#include "OwnerThreadDelete.h"

#include <QCoreApplication>
#include <QThread>
#include <mutex>

namespace platform {
namespace {

// Deferred deletions posted to the main thread run in its event loop; a program that
// never returns to it (a test, the shutdown) runs them when the application object is
// destroyed.
void flushPendingDeletionsAtExit() {
    static std::once_flag registered;
    std::call_once(registered, [] {
        qAddPostRoutine(
            [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); });
    });
}

} // namespace

void DeleteOnOwnerThread::operator()(QObject* object) const {
    if (!object)
        return;
    QThread* owner = object->thread();
    if (!owner || owner == QThread::currentThread() || !QCoreApplication::instance() ||
        owner->isFinished()) {
        delete object;
        return;
    }
    flushPendingDeletionsAtExit();
    object->deleteLater();
}

} // namespace platform
