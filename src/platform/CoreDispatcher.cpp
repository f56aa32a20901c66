/*
 * Posts work to the thread of a context object, by default the application, and reports its end
 * through a future. The priority is ignored.
 */
#include "CoreDispatcher.h"

#include <QCoreApplication>
#include <QPromise>
#include <QThread>
#include <memory>

namespace platform {

CoreDispatcher::CoreDispatcher(QObject* context)
    : m_context(context ? context : QCoreApplication::instance()) {}

CoreDispatcher& CoreDispatcher::ForCurrentApplication() {
    static CoreDispatcher dispatcher;
    // The application may not have existed at an earlier call, so a null context is looked up
    // again.
    if (!dispatcher.m_context)
        dispatcher.m_context = QCoreApplication::instance();
    return dispatcher;
}

bool CoreDispatcher::HasThreadAccess() const {
    return m_context && m_context->thread() == QThread::currentThread();
}

QFuture<void> CoreDispatcher::RunAsync(CoreDispatcherPriority, std::function<void()> work) const {
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    QObject* context = m_context.data();
    if (!context) {
        promise->future().cancel();
        promise->finish();
        return future;
    }
    // Queued even when called on the context's own thread, so the work never runs inside
    // RunAsync() itself.
    const bool posted = QMetaObject::invokeMethod(
        context,
        [promise, work = std::move(work)] {
            try {
                work();
            } catch (...) {
                // Passed on to the future instead of escaping into the event loop.
                promise->setException(std::current_exception());
            }
            promise->finish();
        },
        Qt::QueuedConnection);
    if (!posted) {
        promise->future().cancel();
        promise->finish();
    }
    return future;
}

} // namespace platform
