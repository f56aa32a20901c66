#pragma once

#include <QObject>
#include <QTimer>

namespace platform {

enum class ClockState { Active, Filling, Stopped };

// An animation timeline owned by a page or control. The storyboard keeps its own clock
// (a timer of its duration), so its state is real with or without a view: Active from
// Begin until the duration has passed, then Filling (holding the end value) with
// Completed raised; Stopped before the first Begin and after Stop. A view plays its
// animation when `began` is raised, over the same duration.
class Storyboard : public QObject {
    Q_OBJECT
    Q_PROPERTY(int duration READ duration WRITE setDuration NOTIFY durationChanged)
    Q_PROPERTY(bool active READ isActive NOTIFY stateChanged)

public:
    explicit Storyboard(int durationMs = 250, QObject* parent = nullptr);

    // Starts from the beginning, also while running.
    Q_INVOKABLE void Begin();
    Q_INVOKABLE void Stop();
    ClockState GetCurrentState() const { return m_state; }
    bool isActive() const { return m_state == ClockState::Active; }

    int duration() const { return m_duration; }
    void setDuration(int ms);

signals:
    void Completed();
    void began();
    void stopped();
    void stateChanged();
    void durationChanged();

private:
    void finish();

    int m_duration;
    ClockState m_state = ClockState::Stopped;
    QTimer m_clock;
};

} // namespace platform
