/*
 * Measures the memory the process uses against its limit and turns changes into signals. Both
 * readings pass through one mutex, where readers set by a test take the place of the /proc and
 * cgroup figures. The monitor thread calls sample() in a loop; it compares the fresh limit and
 * level with those kept from the sample before, then stores the new ones.
 */
#include "MemoryManager.h"

#include <QFile>
#include <QMutex>
#include <unistd.h>

namespace platform {
namespace {

QMutex readersMutex;
MemoryManager::Reader usageReader;
MemoryManager::Reader limitReader;

// Zero means "no figure": a file that cannot be opened and text that is not a number both give it.
// A memory.max holding the word "max" therefore counts as no limit.
std::uint64_t readNumber(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    bool ok = false;
    const std::uint64_t value = file.readAll().trimmed().toULongLong(&ok);
    return ok ? value : 0;
}

std::uint64_t residentBytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    if (fields.size() < 2)
        return 0;
    // The second statm field counts resident pages, not bytes: 2500 pages of 4096 bytes give
    // 10240000.
    return fields[1].toULongLong() * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

std::uint64_t cgroupLimit() {
    // cgroup v2: the process's own group, found in /proc/self/cgroup ("0::/path").
    QFile cgroup(QStringLiteral("/proc/self/cgroup"));
    if (cgroup.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : cgroup.readAll().split('\n')) {
            if (!line.startsWith("0::"))
                continue;
            // Dropping the three characters of "0::" leaves the group's path, so "0::/app" leads
            // to /sys/fs/cgroup/app/memory.max.
            const QString path = QStringLiteral("/sys/fs/cgroup") + QString::fromUtf8(line.mid(3));
            if (const std::uint64_t limit = readNumber(path + QStringLiteral("/memory.max")))
                return limit;
        }
    }
    if (const std::uint64_t limit = readNumber(QStringLiteral("/sys/fs/cgroup/memory.max")))
        return limit;
    return static_cast<std::uint64_t>(sysconf(_SC_PHYS_PAGES)) * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

} // namespace

MemoryManager& MemoryManager::instance() {
    static MemoryManager manager;
    return manager;
}

// The monitor's lambda uses this object, so its thread must end before the members go.
MemoryManager::~MemoryManager() { stopMonitor(); }

void MemoryManager::setReadersForTesting(Reader usage, Reader limit) {
    QMutexLocker lock(&readersMutex);
    usageReader = std::move(usage);
    limitReader = std::move(limit);
}

std::uint64_t MemoryManager::AppMemoryUsage() {
    QMutexLocker lock(&readersMutex);
    // The reader runs with the mutex held and QMutex is not recursive, so a reader must not call
    // these functions itself.
    return usageReader ? usageReader() : residentBytes();
}

std::uint64_t MemoryManager::AppMemoryUsageLimit() {
    QMutexLocker lock(&readersMutex);
    return limitReader ? limitReader() : cgroupLimit();
}

AppMemoryUsageLevel MemoryManager::levelFor(std::uint64_t usage, std::uint64_t limit) {
    // Taking a zero limit here also keeps the division below from dividing by zero.
    if (limit == 0 || usage >= limit)
        return AppMemoryUsageLevel::OverLimit;
    // With a limit of 1000, 599 is Low, 600 Medium, 800 High and 1000 already OverLimit.
    const double share = double(usage) / double(limit);
    if (share < 0.6)
        return AppMemoryUsageLevel::Low;
    if (share < 0.8)
        return AppMemoryUsageLevel::Medium;
    return AppMemoryUsageLevel::High;
}

AppMemoryUsageLevel MemoryManager::AppMemoryUsageLevelNow() {
    return levelFor(AppMemoryUsage(), AppMemoryUsageLimit());
}

void MemoryManager::sample() {
    const std::uint64_t limit = AppMemoryUsageLimit();
    // Zero means that no limit has been seen yet, so the first sample reports no change.
    if (m_lastLimit != 0 && limit != m_lastLimit)
        emit AppMemoryUsageLimitChanging({m_lastLimit, limit});
    m_lastLimit = limit;
    const AppMemoryUsageLevel level = levelFor(AppMemoryUsage(), limit);
    // Relies on the enum's order. A jump from Low to High emits once; a fall emits nothing but is
    // stored, so the next rise is reported again.
    if (level > m_lastLevel)
        emit AppMemoryUsageIncreased();
    m_lastLevel = level;
}

void MemoryManager::startMonitor(int intervalMs) {
    if (m_running.exchange(true))
        return;
    m_thread = QThread::create([this, intervalMs] {
        while (m_running.load()) {
            sample();
            // Sleeping in 50 ms slices lets a stop take effect within about one slice instead of a
            // whole interval.
            for (int waited = 0; waited < intervalMs && m_running.load(); waited += 50)
                QThread::msleep(50);
        }
    });
    m_thread->setObjectName(QStringLiteral("memory monitor"));
    m_thread->start();
}

void MemoryManager::stopMonitor() {
    if (!m_running.exchange(false))
        return;
    // The cleared flag ends the loop; the thread must have finished before its QThread may be
    // deleted.
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
}

} // namespace platform
