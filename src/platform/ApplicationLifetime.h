#pragma once

#include <QFuture>
#include <QObject>
#include <functional>
#include <memory>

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

    // Window state changes; repeated reports of the same state raise nothing.
    void setInBackground(bool background);
    bool inBackground() const { return m_background; }

signals:
    void Suspending(platform::SuspendingOperation& operation);
    void EnteredBackground();
    void LeavingBackground();

private:
    bool m_background = false;
};

} // namespace platform
