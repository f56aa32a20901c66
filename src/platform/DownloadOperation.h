#pragma once

#include "BackgroundTransferStatus.h"
#include "DownloadOperationFwd.h"
#include "StorageFile.h"

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

template <typename T> class QPromise;

namespace platform {

class TransferService;

// A snapshot of a transfer: bytes in the result file, the size the server announced
// (0 while unknown, and for servers that send none) and the state.
struct BackgroundDownloadProgress {
    quint64 BytesReceived = 0;
    quint64 TotalBytesToReceive = 0;
    BackgroundTransferStatus Status = BackgroundTransferStatus::Idle;
};

// Whether a transfer outlives the process. A persistent one is kept in the transfer
// registry, so a later run lists it and can resume it; a transient one belongs to this
// run only: it is never written to the registry, and an end of the process ends it and
// removes its partial file.
enum class TransferLifetime { Persistent, Transient };

// How the future of a start or attach ends when the transfer does not complete.
class TransferFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class TransferCanceled : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One background transfer of an address into a file. The bytes move on a worker thread
// (libcurl), a few transfers at once: a started one waits, Idle, for its turn; everything the
// application sees of it, the progress reports and the end of the futures, reaches the UI (Qt main)
// thread. A started transfer is kept in the transfer registry, so that a later run of the process
// lists it again and an attach resumes it from the bytes already in the file.
class DownloadOperation : public std::enable_shared_from_this<DownloadOperation> {
    struct Passkey {};

public:
    // Called on the UI thread with the operation, a few times a second while bytes
    // arrive and always once more at the end; read Progress() for the values.
    using ProgressHandler = std::function<void(const DownloadOperationPtr&)>;

    DownloadOperation(Passkey, std::shared_ptr<TransferService> service, QString guid, QUrl uri,
                      QString address, StorageFilePtr resultFile,
                      TransferLifetime lifetime = TransferLifetime::Persistent);
    ~DownloadOperation();

    const QString& Guid() const { return m_guid; }
    const QUrl& RequestedUri() const { return m_uri; }
    // The address text the transfer was made from, exactly as given (also after a
    // restart); RequestedUri() is its parsed, normalised form.
    const QString& RequestedAddress() const { return m_address; }
    const StorageFilePtr& ResultFile() const { return m_resultFile; }
    TransferLifetime Lifetime() const { return m_lifetime; }
    BackgroundDownloadProgress Progress() const;

    // Starts a new transfer (once). The future ends when the transfer completes, or
    // fails with TransferFailed or TransferCanceled.
    QFuture<void> StartAsync(ProgressHandler onProgress = {});
    // Follows a started transfer: one that runs, or one this process found in the
    // registry or that stopped with an error, which is then resumed. A transfer whose
    // bytes were all received completes at once. Ends as StartAsync's future does.
    QFuture<void> AttachAsync(ProgressHandler onProgress = {});
    // Ends the transfer and removes its partial file; a transfer whose bytes all
    // arrived keeps its file and only leaves the list. Every future of it fails with
    // TransferCanceled.
    void Cancel();

private:
    friend class TransferService;

    enum class Phase {
        Created, // made, never started
        Waiting, // started before, no worker: found in the registry, or stopped with an error
        Running, // a worker moves the bytes
        Ending,  // the worker is done; the end is on its way to the UI thread
        Done,    // completed and handed over, or cancelled
    };
    enum class Stop { None, Cancel, Shutdown };
    enum class Outcome { Completed, Failed, Canceled, Shutdown, RestartFromZero };

    struct Attachment {
        ProgressHandler handler;
        std::shared_ptr<QPromise<void>> promise;
    };

    // Entry in the registry file; read back by TransferService.
    struct Record {
        QString guid;
        QString uri;
        QString address;
        QString path;
        BackgroundTransferStatus status = BackgroundTransferStatus::Idle;
        quint64 total = 0;
        bool finished = false;
        QByteArray etag;
        QByteArray lastModified;

        bool operator==(const Record&) const = default;
    };
    static DownloadOperationPtr fromRecord(std::shared_ptr<TransferService> service,
                                           const Record& record);
    Record record() const;

    QFuture<void> attach(ProgressHandler onProgress, std::unique_lock<std::mutex>& lock);
    void startWorker(bool resume);
    void runTransfer(bool resume);
    Outcome transferOnce(bool resume);
    void requestStop(Stop stop) { m_stop = stop; }
    void dropAttachments();
    // After the worker stopped for the end of the process: a transient transfer's
    // partial file goes with it.
    void endWithProcess();
    void removePartialFile();

    // Posts a report to the UI thread, at most every few hundred ms unless `force`.
    void reportProgress(bool force);
    void deliverReport();
    // Called by the worker once the reply's status and headers are known.
    void takeReplyHeaders(quint64 received, quint64 total, const QByteArray& etag,
                          const QByteArray& lastModified);
    // Runs on the UI thread: the last report, then the end of every attachment.
    void finish(Outcome outcome);

    std::shared_ptr<TransferService> m_service;
    const QString m_guid;
    const QUrl m_uri;
    const QString m_address;
    const StorageFilePtr m_resultFile;
    const TransferLifetime m_lifetime;

    mutable std::mutex m_mutex;
    Phase m_phase = Phase::Created;
    BackgroundTransferStatus m_status = BackgroundTransferStatus::Idle;
    std::atomic<quint64> m_received{0};
    quint64 m_total = 0;
    bool m_finished = false;
    QByteArray m_etag;
    QByteArray m_lastModified;
    std::vector<Attachment> m_attachments;

    std::atomic<Stop> m_stop{Stop::None};
    std::atomic<bool> m_reportQueued{false};
    std::chrono::steady_clock::time_point m_lastReport{};

    friend struct TransferSession;
};

} // namespace platform
