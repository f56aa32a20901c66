#pragma once

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <functional>

namespace platform {

enum class CoreDispatcherPriority { Idle, Low, Normal, High };

// Runs work on the thread of a context object, the UI thread by default. RunAsync may
// be called from any thread; the work runs later, in the order it was posted.
class CoreDispatcher {
public:
    // Dispatches to the thread of `context`; the application's main thread when null.
    explicit CoreDispatcher(QObject* context = nullptr);

    // The dispatcher of the application's main (UI) thread.
    static CoreDispatcher& ForCurrentApplication();

    bool HasThreadAccess() const;

    // Posts `work`; the future finishes once it has run (cancelled when the dispatcher's
    // thread has gone). Work runs in the order it was posted, whatever its priority.
    QFuture<void> RunAsync(CoreDispatcherPriority priority, std::function<void()> work) const;

private:
    QPointer<QObject> m_context;
};

} // namespace platform
