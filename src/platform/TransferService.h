#pragma once

// Inside the transfer service; not for use outside src/platform.

#include "BackgroundDownloader.h"
#include "DownloadOperation.h"
#include "FileReplacement.h"

#include <QHash>
#include <QList>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

// The process's transfers and their registry file.
//
// A few transfers move bytes at once (maxRunning); the others wait in start order,
// reported as Idle, and a transient one (an artist image) never waits behind them.
//
// The registry is written atomically by a writer thread of its own. Changes that come
// while it writes are gathered into its next write, so a batch of starts costs a few
// writes, not one each; an entry whose record has not changed since the last write is
// not serialised again, and the disk sync runs on a thread of the pool, so the writes
// waited for below cost a file replacement each, not a wait for the disk. What a later
// run needs before bytes reach a file (the entry, the validators of the reply) and the
// completion are waited for (saveAndWait), so an end of the process at any moment (also
// a kill) leaves a registry the next run can resume from.
//
// The registry is outside input: an entry is taken only when its file lies in the
// downloads' folder (TransferFile::IsInFolder); any other is dropped, with a log line.
class TransferService : public std::enable_shared_from_this<TransferService> {
public:
    TransferService(QString registryPath, QString downloadsFolder);
    ~TransferService();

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
    // Has the registry written with the current state of every listed transfer, soon.
    void save();
    // The same, and waits until a write made after this call has ended.
    void saveAndWait();

    // Runs `operation`'s transfer on a worker thread once one of the maxRunning is free;
    // a transient transfer gets a thread of its own at once.
    void schedule(const DownloadOperationPtr& operation, bool resume);
    // Takes a transfer that still waits for a worker off the queue; false when it is not
    // there (it runs, or never waited).
    bool unschedule(const DownloadOperationPtr& operation);

    // Where the files of persistent transfers lie.
    const QString& downloadsFolder() const { return m_downloadsFolder; }

    static constexpr int maxRunning = BackgroundDownloader::RunningTransferLimit;

private:
    struct Queued {
        DownloadOperationPtr operation;
        bool resume = false;
    };
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    void load();
    void stopAll();
    void startWorker(std::function<void()> work); // m_mutex held
    void workQueue();
    quint64 requestWrite();
    void writerLoop();
    void writeRegistry();
    static QByteArray entryBytes(const DownloadOperation::Record& record);

    const QString m_registryPath;
    const QString m_downloadsFolder;
    mutable std::mutex m_mutex;
    bool m_closed = false;
    QList<DownloadOperationPtr> m_listed;
    std::deque<Queued> m_queue;
    int m_queueWorkers = 0; // threads taking transfers off the queue
    std::vector<Worker> m_workers;

    // The writer: changes asked for, and written, counted.
    std::mutex m_writeMutex;
    // The writer's own: each listed transfer's last record and its entry's bytes.
    struct WrittenEntry {
        DownloadOperation::Record record;
        QByteArray bytes;
    };
    QHash<const DownloadOperation*, WrittenEntry> m_writtenEntries;
    DiskSync m_registrySync{m_registryPath};
    std::condition_variable m_writeWanted;
    std::condition_variable m_writeDone;
    quint64 m_changes = 0;
    quint64 m_written = 0;
    bool m_writerStopping = false;
    std::thread m_writer;
};

} // namespace platform
