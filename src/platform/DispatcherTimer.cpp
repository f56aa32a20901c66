/*
 * Forwards the timeout of a QTimer member as Tick. The first tick comes one interval after Start,
 * and calling Start again begins that interval anew.
 */
#include "DispatcherTimer.h"

namespace platform {

DispatcherTimer::DispatcherTimer(QObject* parent)
    : QObject(parent) {
    m_timer.setTimerType(Qt::CoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, &DispatcherTimer::Tick);
}

std::chrono::milliseconds DispatcherTimer::Interval() const {
    return m_timer.intervalAsDuration();
}

void DispatcherTimer::setInterval(std::chrono::milliseconds interval) {
    m_timer.setInterval(interval);
}

void DispatcherTimer::Start() {
    m_timer.start();
}

void DispatcherTimer::Stop() {
    m_timer.stop();
}

} // namespace platform
