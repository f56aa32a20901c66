#include "ApplicationLifetime.h"

#include "PasswordVault.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPromise>
#include <QTimer>

namespace platform {

void SuspendingDeferral::Complete() {
    // Emptied before the call, so a second Complete() does not count down twice.
    if (auto complete = std::exchange(m_complete, {}))
        complete();
}

SuspendingDeferralPtr SuspendingOperation::GetDeferral() { return m_take(); }

ApplicationLifetime& ApplicationLifetime::instance() {
    static ApplicationLifetime lifetime;
    return lifetime;
}

QFuture<void> ApplicationLifetime::Suspend() {
    struct State {
        QPromise<void> promise;
        int pending = 1; // the raise itself, released once every handler returned
        void release() {
            if (--pending == 0)
                promise.finish();
        }
    };
    auto state = std::make_shared<State>();
    state->promise.start();
    QFuture<void> future = state->promise.future();
    SuspendingOperation operation;
    operation.m_take = [state] {
        auto deferral = std::make_shared<SuspendingDeferral>();
        // With one deferral the count goes 1, 2, then 1 when the handlers have returned and 0 on a
        // later Complete().
        ++state->pending;
        deferral->m_complete = [state] { state->release(); };
        return deferral;
    };
    emit Suspending(operation);
    state->release();
    return future;
}

bool ApplicationLifetime::WaitFor(const QFuture<void>& work, std::chrono::milliseconds bound,
                                  QEventLoop::ProcessEventsFlags flags) {
    if (work.isFinished())
        return true;
    // The loop sleeps until an event comes: the tick wakes it to look at the deadline
    // (and at work that ends on another thread), and a quit asked meanwhile does not
    // end the wait, as a nested event loop's would.
    QTimer tick;
    tick.start(20);
    const QDeadlineTimer deadline(bound);
    while (!work.isFinished() && !deadline.hasExpired())
        QCoreApplication::processEvents(flags | QEventLoop::WaitForMoreEvents);
    return work.isFinished();
}

bool ApplicationLifetime::SuspendAndFinish(std::chrono::milliseconds suspensionBound,
                                           std::chrono::milliseconds keyringBound,
                                           QEventLoop::ProcessEventsFlags flags) {
    const QDeadlineTimer keyringDeadline(keyringBound);
    // What the store was asked before the end: a sign-in's token, a sign-out's removal.
    const QFuture<void> keyringIdle = PasswordVault::Current().WhenIdle();
    const bool suspended = WaitFor(Suspend(), suspensionBound, flags);
    const auto left = [&] { return std::chrono::milliseconds(qMax<qint64>(0, keyringDeadline.remainingTime())); };
    bool answered = WaitFor(keyringIdle, left(), flags);
    // The answers' own continuations (the account's "userid" after its token).
    for (const QFuture<void>& work : std::exchange(m_beforeExit, {}))
        answered = WaitFor(work, left(), flags) && answered;
    return suspended && answered;
}

void ApplicationLifetime::FinishBeforeExit(const QFuture<void>& work) {
    std::erase_if(m_beforeExit, [](const QFuture<void>& done) { return done.isFinished(); });
    if (!work.isFinished())
        m_beforeExit.push_back(work);
}

void ApplicationLifetime::setInBackground(bool background) {
    if (background == m_background)
        return;
    // Stored before the signal, so handlers already read the new state.
    m_background = background;
    if (background)
        emit EnteredBackground();
    else
        emit LeavingBackground();
}

} // namespace platform
