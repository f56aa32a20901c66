#pragma once

#include <QObject>
#include <QThread>
#include <atomic>
#include <cstdint>
#include <functional>

namespace platform {

enum class AppMemoryUsageLevel { Low, Medium, High, OverLimit };

struct AppMemoryUsageLimitChangingEventArgs {
    std::uint64_t OldLimit = 0;
    std::uint64_t NewLimit = 0;
};

// The process's memory use against its limit: the resident size of the process and the
// memory limit of its cgroup (the machine's memory when the cgroup sets none). A monitor
// thread samples them and raises the two events on that thread: AppMemoryUsageIncreased
// when the usage level rises, AppMemoryUsageLimitChanging when the limit changes.
class MemoryManager : public QObject {
    Q_OBJECT

public:
    static MemoryManager& instance();

    static std::uint64_t AppMemoryUsage();
    static std::uint64_t AppMemoryUsageLimit();
    static AppMemoryUsageLevel AppMemoryUsageLevelNow();
    // The level for a usage against a limit: below 60% Low, below 80% Medium, below the
    // limit High, else OverLimit.
    static AppMemoryUsageLevel levelFor(std::uint64_t usage, std::uint64_t limit);

    // Readings the tests set in place of the process's own; null restores those.
    using Reader = std::function<std::uint64_t()>;
    static void setReadersForTesting(Reader usage, Reader limit);

    // Starts the monitor (idempotent); it samples every `intervalMs`.
    void startMonitor(int intervalMs = 2000);
    void stopMonitor();
    ~MemoryManager() override;

    // Samples once on the calling thread, raising the events as the monitor would.
    void sample();

signals:
    void AppMemoryUsageIncreased();
    void AppMemoryUsageLimitChanging(const platform::AppMemoryUsageLimitChangingEventArgs& e);

private:
    QThread* m_thread = nullptr;
    std::atomic<bool> m_running{false};
    AppMemoryUsageLevel m_lastLevel = AppMemoryUsageLevel::Low;
    std::uint64_t m_lastLimit = 0;
};

} // namespace platform
