/*
 * Keeps the list of downloads, runs them on worker threads and mirrors the persistent ones to a
 * JSON registry that load reads back. A persistent transfer passes through m_queue to a bounded
 * set of workers, while a transient one gets its own thread. List changes only bump a counter; the
 * writer thread then takes a snapshot of the list and writes it. m_mutex guards the list, queue
 * and workers, m_writeMutex the counters, and the two are not held together here. stopAll ends
 * everything in a fixed order.
 */
#include "TransferService.h"

#include "ApplicationData.h"
#include "Logging.h"
#include "PrivateStorage.h"
#include "TransferFile.h"
#include "WebAddress.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

namespace platform {
namespace {

std::mutex currentMutex;
std::shared_ptr<TransferService> currentService;

constexpr auto registryFileName = "transfers.json";

} // namespace

// The writer starts in the body, once every member is initialised, because writerLoop uses the
// mutex, condition and counters at once.
TransferService::TransferService(QString registryPath, QString downloadsFolder)
    : m_registryPath(std::move(registryPath))
    , m_downloadsFolder(std::move(downloadsFolder)) {
    m_writer = std::thread([this] { writerLoop(); });
}

std::shared_ptr<TransferService> TransferService::current() {
    std::lock_guard lock(currentMutex);
    if (!currentService) {
        const ApplicationData& folders = ApplicationData::Current();
        currentService = std::make_shared<TransferService>(
            QDir(folders.DataFolder()).filePath(registryFileName), folders.DownloadsFolder());
        // load needs shared_from_this, which works only after make_shared has finished, so the
        // constructor cannot call it. currentMutex is still held, so no other caller of current()
        // sees a half-read list.
        currentService->load();
        static bool routineAdded = false;
        if (!routineAdded && QCoreApplication::instance()) {
            // Running transfers stop with the application object, before the rest of
            // the process goes away; the registry keeps them for the next run.
            qAddPostRoutine(&TransferService::shutdownCurrent);
            routineAdded = true;
        }
    }
    return currentService;
}

void TransferService::shutdownCurrent() {
    std::shared_ptr<TransferService> service;
    {
        std::lock_guard lock(currentMutex);
        // The service is taken out under the lock but stopped outside it: stopAll joins threads,
        // and one that was blocked in current() would never end.
        service.swap(currentService);
    }
    if (service)
        service->stopAll();
}

// Only builds the operation; enlist and schedule are separate steps. Throws std::invalid_argument
// for a bad address or a null file.
DownloadOperationPtr TransferService::create(const QString& address,
                                             const StorageFilePtr& resultFile,
                                             TransferLifetime lifetime) {
    const std::optional<QUrl> uri = WebAddress::Parse(address);
    if (!uri)
        throw std::invalid_argument("a download needs an http or https address");
    if (!resultFile)
        throw std::invalid_argument("a download needs a result file");
    return std::make_shared<DownloadOperation>(DownloadOperation::Passkey{}, shared_from_this(),
                                               QUuid::createUuid().toString(QUuid::WithoutBraces),
                                               *uri, address, resultFile, lifetime);
}

QList<DownloadOperationPtr> TransferService::listed() const {
    std::lock_guard lock(m_mutex);
    return m_listed;
}

void TransferService::enlist(const DownloadOperationPtr& operation) {
    {
        std::lock_guard lock(m_mutex);
        // An operation already listed is ignored, so it appears once. The list is changed before
        // save counts the change; the other way round, a write could cover the count and still
        // have read the old list.
        if (m_closed || m_listed.contains(operation))
            return;
        m_listed.append(operation);
    }
    if (operation->Lifetime() == TransferLifetime::Persistent)
        save();
}

void TransferService::dismiss(const DownloadOperationPtr& operation) {
    {
        std::lock_guard lock(m_mutex);
        if (m_closed || !m_listed.removeAll(operation))
            return;
    }
    if (operation->Lifetime() == TransferLifetime::Persistent)
        save();
}

void TransferService::save() {
    requestWrite();
}

void TransferService::saveAndWait() {
    const quint64 wanted = requestWrite();
    std::unique_lock lock(m_writeMutex);
    // Waits for its own change number, not just for the next write to end. If a write covering
    // change 4 is running when this call gets number 5, its end sets m_written to 4 and the wait
    // goes on until the following write. A stopping writer also ends the wait.
    m_writeDone.wait(lock, [&] { return m_written >= wanted || m_writerStopping; });
}

quint64 TransferService::requestWrite() {
    std::lock_guard lock(m_writeMutex);
    const quint64 change = ++m_changes;
    m_writeWanted.notify_one();
    return change;
}

void TransferService::writerLoop() {
    std::unique_lock lock(m_writeMutex);
    while (true) {
        m_writeWanted.wait(lock, [&] { return m_writerStopping || m_changes > m_written; });
        if (m_writerStopping)
            return;
        // Every change counted so far is in the state this write reads.
        const quint64 upTo = m_changes;
        // Unlocked so that requestWrite never waits for the disk. If upTo is 3 and two changes
        // arrive during the write, m_changes is 5 and m_written becomes 3, so the loop makes one
        // more write for both.
        lock.unlock();
        writeRegistry();
        lock.lock();
        m_written = upTo;
        m_writeDone.notify_all();
    }
}

// The total is stored as text because a JSON number read as a double is exact only up to 2^53:
// 2^53 + 1 would come back as 2^53. load parses it with toULongLong, which gives 0 for malformed
// text.
QByteArray TransferService::entryBytes(const DownloadOperation::Record& record) {
    return QJsonDocument(QJsonObject{
                             {"guid", record.guid},
                             {"uri", record.uri},
                             {"address", record.address},
                             {"file", record.path},
                             {"status", static_cast<int>(record.status)},
                             {"total", QString::number(record.total)},
                             {"finished", record.finished},
                             {"etag", QString::fromLatin1(record.etag)},
                             {"lastModified", QString::fromLatin1(record.lastModified)},
                         })
        .toJson(QJsonDocument::Compact);
}

void TransferService::writeRegistry() {
    QList<DownloadOperationPtr> operations;
    {
        std::lock_guard lock(m_mutex);
        if (m_closed)
            return;
        operations = m_listed;
    }
    // The bytes QJsonDocument writes for {"operations": [entries]}, put together from each
    // entry's own, of which only the changed ones are serialised again.
    QHash<const DownloadOperation*, WrittenEntry> written;
    QByteArray bytes = QByteArrayLiteral("{\"operations\":[");
    bool first = true;
    for (const DownloadOperationPtr& operation : operations) {
        if (operation->Lifetime() == TransferLifetime::Transient)
            continue;
        DownloadOperation::Record record = operation->record();
        // The cache is keyed by raw address, which a new operation may reuse after an old one is
        // gone; comparing the records keeps stale bytes from being written for it. Entries not
        // moved into `written` are dropped with the old table.
        WrittenEntry entry = m_writtenEntries.take(operation.get());
        if (entry.bytes.isEmpty() || entry.record != record)
            entry = {record, entryBytes(record)};
        if (!first)
            bytes += ',';
        first = false;
        bytes += entry.bytes;
        written.insert(operation.get(), std::move(entry));
    }
    bytes += "]}";
    m_writtenEntries = std::move(written);
    PrivateStorage::MakeFolder(QFileInfo(m_registryPath).absolutePath());
    if (!ReplaceFile(m_registryPath, bytes))
        m_registrySync.request();
}

void TransferService::load() {
    QFile file(m_registryPath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // A damaged registry reads as empty; the next change replaces it.
    const QJsonArray entries =
        QJsonDocument::fromJson(file.readAll()).object().value("operations").toArray();
    auto self = shared_from_this();
    for (const QJsonValue& value : entries) {
        const QJsonObject entry = value.toObject();
        DownloadOperation::Record record;
        record.guid = entry.value("guid").toString();
        record.uri = entry.value("uri").toString();
        // Registries written before the address text was kept: Qt's text form of it.
        record.address =
            entry.value("address").toString(QUrl::fromEncoded(record.uri.toLatin1()).toString());
        record.path = entry.value("file").toString();
        record.status = static_cast<BackgroundTransferStatus>(entry.value("status").toInt());
        record.total = entry.value("total").toString().toULongLong();
        record.finished = entry.value("finished").toBool();
        record.etag = entry.value("etag").toString().toLatin1();
        record.lastModified = entry.value("lastModified").toString().toLatin1();
        // Missing fields read as empty strings, so an entry without a guid or uri ends here.
        // Dropped entries stay in the file until the next write replaces it.
        if (record.guid.isEmpty() ||
            !WebAddress::IsWebAddress(QUrl::fromEncoded(record.uri.toLatin1()))) {
            qCWarning(lcPlatform, "a damaged transfer registry entry was dropped");
            continue;
        }
        // The entry's file is truncated, written and removed on a cancel: only one in the
        // downloads' folder, and a file or nothing, may be.
        if (!TransferFile::IsInFolder(record.path, m_downloadsFolder)) {
            qCWarning(lcPlatform,
                      "a transfer registry entry was dropped: its file is not a file of the "
                      "downloads' folder");
            continue;
        }
        m_listed.append(DownloadOperation::fromRecord(self, record));
    }
}

void TransferService::schedule(const DownloadOperationPtr& operation, bool resume) {
    std::lock_guard lock(m_mutex);
    if (m_closed)
        return;
    if (operation->Lifetime() == TransferLifetime::Transient) {
        startWorker([operation, resume] { operation->runTransfer(resume); });
        return;
    }
    // The entry waits if maxRunning queue workers already exist; each of them returns to the queue
    // after its transfer, so no further thread is needed.
    m_queue.push_back({operation, resume});
    if (m_queueWorkers < maxRunning) {
        ++m_queueWorkers;
        startWorker([this] { workQueue(); });
    }
}

// True means that the entry was removed before a worker took it. Taking and erasing both happen
// under m_mutex, so a transfer cannot be both unscheduled and started from the same entry.
bool TransferService::unschedule(const DownloadOperationPtr& operation) {
    std::lock_guard lock(m_mutex);
    const auto it = std::find_if(m_queue.begin(), m_queue.end(), [&](const Queued& queued) {
        return queued.operation == operation;
    });
    if (it == m_queue.end())
        return false;
    m_queue.erase(it);
    return true;
}

void TransferService::workQueue() {
    while (true) {
        Queued next;
        {
            std::lock_guard lock(m_mutex);
            if (m_queue.empty()) {
                // The count drops under the same lock that found the queue empty. Otherwise
                // schedule could add an entry, still count this worker as present, start none, and
                // leave the entry waiting with nobody to take it.
                --m_queueWorkers;
                return;
            }
            next = std::move(m_queue.front());
            m_queue.pop_front();
        }
        next.operation->runTransfer(next.resume);
    }
}

void TransferService::startWorker(std::function<void()> work) {
    for (auto it = m_workers.begin(); it != m_workers.end();) {
        // Finished threads are collected here, whenever a new one starts. The flag is set after
        // work() returns, so join does not wait for a running transfer while m_mutex is held.
        if (*it->done) {
            it->thread.join();
            it = m_workers.erase(it);
        } else {
            ++it;
        }
    }
    auto done = std::make_shared<std::atomic<bool>>(false);
    m_workers.push_back({std::thread([work = std::move(work), done] {
                             work();
                             *done = true;
                         }),
                         done});
}

TransferService::~TransferService() {
    {
        std::lock_guard lock(m_writeMutex);
        // writerLoop checks this flag before it looks for changes, so a change not yet written is
        // abandoned; stopAll calls saveAndWait first. After stopAll the thread is no longer
        // joinable and this does nothing more.
        m_writerStopping = true;
        m_writeWanted.notify_all();
    }
    if (m_writer.joinable())
        m_writer.join();
}

void TransferService::stopAll() {
    // What changed before the end is on disk; nothing is written after it.
    saveAndWait();
    std::vector<Worker> workers;
    QList<DownloadOperationPtr> operations;
    {
        std::lock_guard lock(m_mutex);
        // Set under the same lock as the swap: schedule checks m_closed there, so no worker can be
        // added that the joins below would miss. The joins run without m_mutex because workQueue
        // needs it to finish, and must not run on a worker, which would wait for itself.
        m_closed = true;
        operations = m_listed;
        workers.swap(m_workers);
    }
    for (const DownloadOperationPtr& operation : operations)
        operation->requestStop(DownloadOperation::Stop::Shutdown);
    // The workers take what still waits off the queue and let it go at once.
    for (Worker& worker : workers)
        worker.thread.join();
    {
        // The writer stops only after the workers have ended, so one waiting in saveAndWait still
        // gets its answer: with m_closed set writeRegistry returns early, but m_written advances
        // all the same.
        std::lock_guard lock(m_writeMutex);
        m_writerStopping = true;
        m_writeWanted.notify_all();
        m_writeDone.notify_all();
    }
    if (m_writer.joinable())
        m_writer.join();
    for (const DownloadOperationPtr& operation : operations)
        operation->endWithProcess();
    // Nobody follows these transfers any more: their futures end as cancelled, which
    // also lets go of the continuations (and what they hold) waiting on them.
    for (const DownloadOperationPtr& operation : operations)
        operation->dropAttachments();
    std::lock_guard lock(m_mutex);
    m_listed.clear();
}

} // namespace platform
