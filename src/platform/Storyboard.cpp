/*
 * Runs a single-shot timer for the duration and turns its progress into states and signals; the
 * state changes before the signals go out, so handlers see the new one.
 */
#include "Storyboard.h"

namespace platform {

Storyboard::Storyboard(int durationMs, QObject* parent) : QObject(parent), m_duration(durationMs) {
    m_clock.setSingleShot(true);
    connect(&m_clock, &QTimer::timeout, this, &Storyboard::finish);
}

void Storyboard::Begin() {
    m_state = ClockState::Active;
    // Starting a running QTimer restarts it, so a second Begin yields one completion.
    m_clock.start(m_duration);
    emit stateChanged();
    emit began();
}

void Storyboard::Stop() {
    m_clock.stop();
    m_state = ClockState::Stopped;
    emit stateChanged();
    emit stopped();
}

void Storyboard::setDuration(int ms) {
    m_duration = ms;
    emit durationChanged();
}

void Storyboard::finish() {
    m_state = ClockState::Filling;
    emit stateChanged();
    emit Completed();
}

} // namespace platform
