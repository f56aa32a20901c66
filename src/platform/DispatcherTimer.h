#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>

namespace platform {

// A periodic timer whose ticks run on the thread that created it (the UI thread).
class DispatcherTimer : public QObject {
    Q_OBJECT

public:
    explicit DispatcherTimer(QObject* parent = nullptr);

    std::chrono::milliseconds Interval() const;
    void setInterval(std::chrono::milliseconds interval);
    bool IsEnabled() const { return m_timer.isActive(); }

    void Start();
    void Stop();

signals:
    void Tick();

private:
    QTimer m_timer;
};

} // namespace platform
