/*
 * Raises the suspension and background signals. Suspend() counts the raise and each deferral
 * taken, and its future finishes when the count reaches 0.
 */
#include "ApplicationLifetime.h"

#include <QPromise>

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
