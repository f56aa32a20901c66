#pragma once

#include <QEventLoop>
#include <QFuture>
#include <QObject>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

// Lets a Suspending handler finish asynchronous work: the suspension ends once every
// deferral taken has been completed.
class SuspendingDeferral {
public:
    void Complete();

private:
    friend class ApplicationLifetime;
    std::function<void()> m_complete;
};
using SuspendingDeferralPtr = std::shared_ptr<SuspendingDeferral>;

class SuspendingOperation {
public:
    SuspendingDeferralPtr GetDeferral();

private:
    friend class ApplicationLifetime;
    std::function<SuspendingDeferralPtr()> m_take;
};

// The application model on this desktop: quitting (window closed, SIGTERM, SIGINT, the
// session's end) is the suspension; minimising or hiding the window is entering the
// background, showing it again is leaving it.
class ApplicationLifetime : public QObject {
    Q_OBJECT

public:
    static ApplicationLifetime& instance();

    // Raises Suspending; the future finishes when every deferral taken is complete.
    QFuture<void> Suspend();

    // The end of the run: raises Suspending and runs the event loop (with `flags`)
    // until the suspension is complete, at most `suspensionBound`, and the credential
    // store has answered every request asked so far, at most `keyringBound` from now (a
    // prompt that nobody answers must not hold the end for long). True when both
    // finished in time.
    bool SuspendAndFinish(std::chrono::milliseconds suspensionBound, std::chrono::milliseconds keyringBound,
                          QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);
    // Work that must be done before the process ends (the account's writes after the
    // keyring's answer): the end of the run waits for it, within the keyring's bound.
    void FinishBeforeExit(const QFuture<void>& work);
    // Runs the event loop until `work` has finished or `bound` has passed; true when it
    // finished.
    static bool WaitFor(const QFuture<void>& work, std::chrono::milliseconds bound,
                        QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);

    // Window state changes; repeated reports of the same state raise nothing.
    void setInBackground(bool background);
    bool inBackground() const { return m_background; }

signals:
    void Suspending(platform::SuspendingOperation& operation);
    void EnteredBackground();
    void LeavingBackground();

private:
    bool m_background = false;
    std::vector<QFuture<void>> m_beforeExit;
};

} // namespace platform
