#pragma once

// Inside the transfer service; not for use outside src/platform.

#include "DownloadOperation.h"

#include <QList>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

// The process's transfers and their registry file. Every change that matters to a later
// run is written at once, atomically, so an end of the process at any moment (also a
// kill) leaves a registry that the next run can resume from.
class TransferService : public std::enable_shared_from_this<TransferService> {
public:
    explicit TransferService(QString registryPath);

    // The service of this run; made, with the registry read, on first use.
    static std::shared_ptr<TransferService> current();
    static void shutdownCurrent();

    DownloadOperationPtr create(const QString& address, const StorageFilePtr& resultFile,
                                TransferLifetime lifetime);
    QList<DownloadOperationPtr> listed() const;

    // Puts `operation` in the list (at the end) and writes the registry. Transient
    // transfers are listed for this run but never written.
    void enlist(const DownloadOperationPtr& operation);
    // Takes `operation` out of the list and writes the registry.
    void dismiss(const DownloadOperationPtr& operation);
    // Writes the registry with the current state of every listed transfer.
    void save();

    void runWorker(std::function<void()> work);

private:
    void load();
    void stopAll();

    const QString m_registryPath;
    mutable std::mutex m_mutex;
    std::mutex m_saveMutex;
    bool m_closed = false;
    QList<DownloadOperationPtr> m_listed;
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<Worker> m_workers;
};

} // namespace platform
