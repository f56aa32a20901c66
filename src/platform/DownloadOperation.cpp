#include "DownloadOperation.h"

#include "CurlEasy.h"
#include "Logging.h"
#include "TransferFile.h"
#include "TransferService.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPromise>
#include <cerrno>
#include <curl/curl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr auto reportInterval = std::chrono::milliseconds(250);
constexpr long receiveBufferSize = 256 * 1024;

// The queued connection defers the work even when the caller is on the main thread, so AttachAsync
// returns its future before finish can run. Without an application object the work is dropped.
void postToUi(std::function<void()> work) {
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

// Reports misuse through the future instead of throwing at the call: the caller gets a finished
// future that rethrows the error when waited on.
template <typename Error> QFuture<void> failedFuture(const char* message) {
    QPromise<void> promise;
    promise.start();
    promise.setException(std::make_exception_ptr(Error(message)));
    promise.finish();
    return promise.future();
}

struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Parses "bytes first-last/complete" ("*" for an unknown complete size, read as 0).
bool parseContentRange(const QByteArray& value, quint64* first, quint64* complete) {
    QByteArray text = value.trimmed();
    if (!text.startsWith("bytes "))
        return false;
    text = text.mid(6).trimmed();
    const qsizetype dash = text.indexOf('-');
    const qsizetype slash = text.indexOf('/');
    if (dash <= 0 || slash <= dash)
        return false;
    bool ok = false;
    *first = text.left(dash).toULongLong(&ok);
    if (!ok)
        return false;
    const QByteArray size = text.mid(slash + 1);
    if (size == "*") {
        *complete = 0;
        return true;
    }
    *complete = size.toULongLong(&ok);
    return ok;
}

} // namespace

// The state of one request while curl runs it.
struct TransferSession {
    DownloadOperation* operation = nullptr;
    CURL* curl = nullptr;
    int file = -1;      // written straight through, so the file always holds every byte counted
    quint64 offset = 0; // bytes in the file when the request went out
    quint64 limit = 0;  // the file's size once the reply is in, as the reply announced; 0: none
    bool decided = false;
    // Asks runTransfer for another request from zero, whereas failed ends the attempt for good.
    bool restart = false;
    bool failed = false;
    QByteArray contentRange;
    QByteArray etag;
    QByteArray lastModified;

    // Looks at the reply before its first byte is stored: a 206 must continue where the
    // file ends, a 200 (a server that ignores ranges) starts the file again from zero,
    // anything else fails without touching the file.
    bool decide() {
        decided = true;
        long code = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
        curl_off_t length = -1;
        curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        quint64 total = 0;
        if (code == 206) {
            quint64 first = 0;
            if (!parseContentRange(contentRange, &first, &total) || first != offset) {
                restart = true;
                return false;
            }
            if (total == 0 && length > 0)
                total = offset + static_cast<quint64>(length);
        } else if (code == 200) {
            if (offset > 0) {
                // The file is open for appending: after this, writes start at zero.
                if (ftruncate(file, 0) != 0) {
                    failed = true;
                    return false;
                }
                offset = 0;
            }
            total = length > 0 ? static_cast<quint64>(length) : 0;
        } else if (code == 416 && offset > 0) {
            restart = true;
            return false;
        } else {
            failed = true;
            return false;
        }
        limit = total;
        operation->takeReplyHeaders(offset, total, etag, lastModified);
        return true;
    }

    // curl passes one header line per call without a terminating null, so the length must come
    // from size * count. Names are lowered because header names ignore case. Returning anything
    // but the full size would abort the transfer.
    static size_t onHeader(char* data, size_t size, size_t count, void* target) {
        auto* session = static_cast<TransferSession*>(target);
        const QByteArray line = QByteArray(data, static_cast<qsizetype>(size * count)).trimmed();
        if (line.startsWith("HTTP/")) {
            // A new reply (after a redirect): forget the headers of the one before.
            session->contentRange.clear();
            session->etag.clear();
            session->lastModified.clear();
        } else if (const qsizetype colon = line.indexOf(':'); colon > 0) {
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-range")
                session->contentRange = value;
            else if (name == "etag")
                session->etag = value;
            else if (name == "last-modified")
                session->lastModified = value;
        }
        return size * count;
    }

    static size_t onBody(char* data, size_t size, size_t count, void* target) {
        auto* session = static_cast<TransferSession*>(target);
        const size_t bytes = size * count;
        if (session->operation->m_stop != DownloadOperation::Stop::None)
            return 0;
        if (!session->decided && !session->decide())
            return 0;
        // More than the reply announced (its Content-Length or Content-Range) is not
        // taken: nothing else would bound what it puts on the disk.
        if (session->limit > 0 && session->operation->m_received + bytes > session->limit) {
            session->failed = true;
            return 0;
        }
        for (size_t written = 0; written < bytes;) {
            const ssize_t step = ::write(session->file, data + written, bytes - written);
            if (step < 0 && errno == EINTR)
                continue;
            if (step <= 0) {
                session->failed = true;
                return 0;
            }
            written += static_cast<size_t>(step);
        }
        session->operation->m_received += bytes;
        return bytes;
    }

    // curl calls this even while no data arrives, so a stop is noticed during a connect or a stall
    // and not only at the next block. A nonzero result aborts the transfer.
    static int onProgress(void* target, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        auto* session = static_cast<TransferSession*>(target);
        if (session->operation->m_stop != DownloadOperation::Stop::None)
            return 1;
        if (session->decided)
            session->operation->reportProgress(false);
        return 0;
    }
};

DownloadOperation::DownloadOperation(Passkey, std::shared_ptr<TransferService> service,
                                     QString guid, QUrl uri, QString address,
                                     StorageFilePtr resultFile, TransferLifetime lifetime)
    : m_service(std::move(service))
    , m_guid(std::move(guid))
    , m_uri(std::move(uri))
    , m_address(std::move(address))
    , m_resultFile(std::move(resultFile))
    , m_lifetime(lifetime) {}

DownloadOperation::~DownloadOperation() = default;

BackgroundDownloadProgress DownloadOperation::Progress() const {
    std::lock_guard lock(m_mutex);
    return {m_received.load(), m_total, m_status};
}

QFuture<void> DownloadOperation::StartAsync(ProgressHandler onProgress) {
    std::unique_lock lock(m_mutex);
    if (m_phase != Phase::Created) {
        lock.unlock();
        return failedFuture<TransferFailed>("the transfer was started before");
    }
    // Idle until a worker takes it: a few transfers run at once, the rest wait.
    m_phase = Phase::Running;
    m_status = BackgroundTransferStatus::Idle;
    QFuture<void> future = attach(std::move(onProgress), lock);
    lock.unlock();
    // Enlisted before it is scheduled, because a worker may save or dismiss the operation as soon
    // as it has it. The attachment is in place by then too, so even an immediate end reaches this
    // future.
    m_service->enlist(shared_from_this());
    startWorker(false);
    return future;
}

QFuture<void> DownloadOperation::AttachAsync(ProgressHandler onProgress) {
    std::unique_lock lock(m_mutex);
    switch (m_phase) {
    case Phase::Created:
        lock.unlock();
        return failedFuture<TransferFailed>("the transfer was never started");
    case Phase::Done:
        if (m_status == BackgroundTransferStatus::Completed)
            return QtFuture::makeReadyFuture();
        lock.unlock();
        return failedFuture<TransferCanceled>("the transfer was cancelled");
    case Phase::Running:
    // An attach at this point gets the end that is already on its way, a failure included. finish
    // takes the list and changes the phase under the same mutex, so an attachment added here is
    // not missed.
    case Phase::Ending:
        return attach(std::move(onProgress), lock);
    case Phase::Waiting:
        break;
    }
    QFuture<void> future = attach(std::move(onProgress), lock);
    auto self = shared_from_this();
    if (m_finished) {
        // No worker is needed. Ending keeps a second attach from posting another finish, and a
        // Cancel made in between is picked up there through m_stop.
        m_phase = Phase::Ending;
        lock.unlock();
        postToUi([self] { self->finish(Outcome::Completed); });
        return future;
    }
    m_phase = Phase::Running;
    m_status = BackgroundTransferStatus::Idle;
    // A transfer stopped for shutdown goes back to Waiting with its stop still set; left in place,
    // it would make runTransfer return before any request.
    m_stop = Stop::None;
    lock.unlock();
    m_service->save();
    startWorker(true);
    return future;
}

// Without a worker the operation ends right here, its futures included, on the calling thread.
// Otherwise only m_stop is set, and the worker or finish cleans up.
void DownloadOperation::Cancel() {
    auto self = shared_from_this();
    std::vector<Attachment> pending;
    bool removeFile = false;
    bool wasListed = false;
    {
        std::lock_guard lock(m_mutex);
        switch (m_phase) {
        case Phase::Running:
            // Still waiting for a worker: it ends here and now.
            if (m_service->unschedule(self))
                break;
            [[fallthrough]];
        case Phase::Ending:
            // The worker, or the end on its way, removes the file and the entry.
            m_stop = Stop::Cancel;
            return;
        case Phase::Done:
            return;
        case Phase::Created:
        case Phase::Waiting:
            break;
        }
        wasListed = m_phase != Phase::Created;
        m_phase = Phase::Done;
        removeFile = !m_finished;
        if (!m_finished)
            m_status = BackgroundTransferStatus::Canceled;
        // Taken under the lock but ended after its release, since ending a promise can run
        // continuations that call back into this object.
        pending.swap(m_attachments);
    }
    if (removeFile)
        removePartialFile();
    if (wasListed)
        m_service->dismiss(self);
    for (const Attachment& attachment : pending) {
        attachment.promise->setException(
            std::make_exception_ptr(TransferCanceled("the transfer was cancelled")));
        attachment.promise->finish();
    }
}

// The unnamed lock parameter makes callers show that they hold m_mutex, which guards
// m_attachments.
QFuture<void> DownloadOperation::attach(ProgressHandler onProgress, std::unique_lock<std::mutex>&) {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    m_attachments.push_back({std::move(onProgress), std::move(promise)});
    return future;
}

void DownloadOperation::startWorker(bool resume) {
    m_service->schedule(shared_from_this(), resume);
}

void DownloadOperation::takeReplyHeaders(quint64 received, quint64 total, const QByteArray& etag,
                                         const QByteArray& lastModified) {
    {
        std::lock_guard lock(m_mutex);
        m_received = received;
        m_total = total;
        m_etag = etag;
        m_lastModified = lastModified;
    }
    // The entry and the reply's validators are on disk before any byte is.
    m_service->saveAndWait();
    reportProgress(true);
}

void DownloadOperation::runTransfer(bool resume) {
    {
        std::lock_guard lock(m_mutex);
        if (m_stop == Stop::None)
            m_status = BackgroundTransferStatus::Running;
    }
    // Stopped while it waited for a worker: the request is never made.
    Outcome outcome = m_stop == Stop::Cancel     ? Outcome::Canceled
                      : m_stop == Stop::Shutdown ? Outcome::Shutdown
                                                 : transferOnce(resume);
    // A refused continuation gets one more request, without a range. If that one asks for a
    // restart too, as a 206 that does not begin at zero would, it counts as failed, so the worker
    // cannot loop.
    if (outcome == Outcome::RestartFromZero)
        outcome = transferOnce(false);
    if (outcome == Outcome::RestartFromZero)
        outcome = Outcome::Failed;

    auto self = shared_from_this();
    std::unique_lock lock(m_mutex);
    // A cancel that arrived after the request ended still overrides its outcome.
    if (m_stop == Stop::Cancel)
        outcome = Outcome::Canceled;
    switch (outcome) {
    case Outcome::Shutdown:
        // finish is not posted, so the attachments stay as they are. Waiting is the phase from
        // which an attach resumes.
        m_phase = Phase::Waiting;
        return;
    case Outcome::Completed:
        // The registry learns first, so a process ended from here on finds the bytes
        // complete in the next run.
        m_finished = true;
        // Released for the save because record() locks the same mutex. A Cancel in this gap can
        // still set m_stop, which finish then handles.
        lock.unlock();
        m_service->saveAndWait();
        lock.lock();
        m_status = BackgroundTransferStatus::Completed;
        m_phase = Phase::Ending;
        break;
    case Outcome::Failed:
    case Outcome::RestartFromZero:
        // finish leaves this status alone when it moves a failed transfer to Waiting, so Progress
        // shows Error until an attach sets it to Idle.
        m_status = BackgroundTransferStatus::Error;
        m_phase = Phase::Ending;
        lock.unlock();
        m_service->save();
        lock.lock();
        break;
    case Outcome::Canceled:
        m_status = BackgroundTransferStatus::Canceled;
        m_phase = Phase::Ending;
        break;
    }
    lock.unlock();
    if (outcome == Outcome::Canceled) {
        // Done before the end is posted, so the cleanup comes before the futures fail.
        removePartialFile();
        m_service->dismiss(self);
    }
    postToUi([self, outcome] { self->finish(outcome); });
}

DownloadOperation::Outcome DownloadOperation::transferOnce(bool resume) {
    // Appending, so that starting again from zero after a truncation needs no seek. Only
    // a regular file is written: never what a symbolic link points to, nor a fifo or a
    // device put in the file's place. A file made here is the user's music (the umask
    // decides) or, for a transient transfer, the application's own.
    struct stat opened {};
    const mode_t mode = m_lifetime == TransferLifetime::Transient ? 0600 : 0666;
    const int file = TransferFile::OpenForAppending(m_resultFile->Path(), mode, &opened);
    if (file < 0)
        return Outcome::Failed;
    quint64 offset = 0;
    if (resume) {
        offset = static_cast<quint64>(opened.st_size);
        std::unique_lock lock(m_mutex);
        if (m_total > 0 && offset == m_total) {
            m_received = offset;
            lock.unlock();
            ::close(file);
            return Outcome::Completed;
        }
        if (m_total > 0 && offset > m_total)
            offset = 0; // not the file this transfer wrote: start it again
    }
    // An empty file is not truncated: on ext4 a truncation makes the close wait until the
    // new data is on its way to the disk.
    if (offset == 0 && opened.st_size > 0 && ::ftruncate(file, 0) != 0) {
        ::close(file);
        return Outcome::Failed;
    }
    m_received = offset;

    const QByteArray address = m_uri.toEncoded();
    const curl::EasyHandle easy = curl::NewEasyHandle(address);
    if (!easy) {
        ::close(file);
        return Outcome::Failed;
    }
    TransferSession session;
    session.operation = this;
    session.curl = easy.get();
    session.file = file;
    session.offset = offset;

    CURL* h = easy.get();
    curl_easy_setopt(h, CURLOPT_BUFFERSIZE, receiveBufferSize);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &TransferSession::onHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &session);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &TransferSession::onBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &session);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &TransferSession::onProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &session);

    QByteArray range;
    std::unique_ptr<curl_slist, HeaderListDeleter> headers;
    if (offset > 0) {
        range = QByteArray::number(offset) + '-';
        curl_easy_setopt(h, CURLOPT_RANGE, range.constData());
        // Continue only if the resource is still the one the file holds the start of;
        // otherwise the server sends all of it and the file starts again.
        QByteArray validator;
        {
            std::lock_guard lock(m_mutex);
            validator = !m_etag.isEmpty() && !m_etag.startsWith("W/") ? m_etag : m_lastModified;
        }
        if (!validator.isEmpty()) {
            const QByteArray header = "If-Range: " + validator;
            headers.reset(curl_slist_append(nullptr, header.constData()));
            curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
        }
    }

    const CURLcode result = curl_easy_perform(h);
    if (result == CURLE_OK && !session.decided)
        session.decide(); // a reply without a body
    const bool closed = ::close(file) == 0;

    if (m_stop == Stop::Cancel)
        return Outcome::Canceled;
    if (m_stop == Stop::Shutdown)
        return Outcome::Shutdown;
    if (session.restart)
        return Outcome::RestartFromZero;
    if (result == CURLE_OK && !session.failed && closed)
        return Outcome::Completed;
    return Outcome::Failed;
}

// The list is declared outside the locked block, so the promises are destroyed after the unlock.
// Destroying an unfinished QPromise cancels its future, which may run other code.
void DownloadOperation::dropAttachments() {
    std::vector<Attachment> dropped;
    {
        std::lock_guard lock(m_mutex);
        dropped.swap(m_attachments);
    }
}

void DownloadOperation::endWithProcess() {
    bool partial = false;
    {
        std::lock_guard lock(m_mutex);
        partial = m_lifetime == TransferLifetime::Transient && !m_finished &&
                  m_phase != Phase::Created && m_phase != Phase::Done;
    }
    if (partial)
        removePartialFile();
}

void DownloadOperation::removePartialFile() {
    const QString& path = m_resultFile->Path();
    // A persistent transfer may come from the registry: what it removes is held to the
    // rule its entry was read by, at the moment of the removal.
    if (m_lifetime == TransferLifetime::Persistent &&
        !TransferFile::IsInFolder(path, m_service->downloadsFolder())) {
        qCWarning(lcPlatform, "a cancelled transfer's file was left: it is not a file of the "
                              "downloads' folder");
        return;
    }
    TransferFile::RemoveRegularFile(path);
}

void DownloadOperation::reportProgress(bool force) {
    const auto now = std::chrono::steady_clock::now();
    // With a report at 0 ms, a call at 100 ms is dropped and one at 260 ms goes through.
    // m_lastReport needs no lock, as it is used only on the worker's side.
    if (!force && now - m_lastReport < reportInterval)
        return;
    m_lastReport = now;
    // One report waiting on the UI thread is enough: it reads the values when it runs.
    if (m_reportQueued.exchange(true))
        return;
    postToUi([self = shared_from_this()] {
        // Cleared before the handlers run, so bytes that arrive during delivery can queue another
        // report.
        self->m_reportQueued = false;
        self->deliverReport();
    });
}

void DownloadOperation::deliverReport() {
    std::vector<ProgressHandler> handlers;
    {
        // The handlers are copied and called without the lock, because a handler reads Progress(),
        // which takes m_mutex and would deadlock.
        std::lock_guard lock(m_mutex);
        for (const Attachment& attachment : m_attachments)
            if (attachment.handler)
                handlers.push_back(attachment.handler);
    }
    const auto self = shared_from_this();
    for (const ProgressHandler& handler : handlers)
        handler(self);
}

void DownloadOperation::finish(Outcome outcome) {
    const auto self = shared_from_this();
    std::vector<Attachment> attachments;
    bool canceledLate = false;
    bool removeFile = false;
    {
        std::lock_guard lock(m_mutex);
        if (outcome != Outcome::Canceled && m_stop == Stop::Cancel) {
            // Cancelled after the worker ended, before the end reached this thread.
            canceledLate = true;
            // A file that is complete stays in place even though its futures end with
            // TransferCanceled.
            removeFile = !m_finished;
            outcome = Outcome::Canceled;
        }
        // Taking the whole list ends each attachment once; one that a handler adds below belongs
        // to the next run.
        attachments.swap(m_attachments);
        switch (outcome) {
        case Outcome::Completed:
            m_status = BackgroundTransferStatus::Completed;
            m_phase = Phase::Done;
            break;
        case Outcome::Canceled:
            if (!m_finished)
                m_status = BackgroundTransferStatus::Canceled;
            m_phase = Phase::Done;
            break;
        default:
            m_phase = Phase::Waiting;
            break;
        }
    }
    if (removeFile)
        removePartialFile();
    if (canceledLate)
        m_service->dismiss(self);

    // The handlers all run before the first future ends, so code that waits on a future finds the
    // last report already delivered.
    for (const Attachment& attachment : attachments)
        if (attachment.handler)
            attachment.handler(self);
    for (const Attachment& attachment : attachments) {
        if (outcome == Outcome::Failed)
            attachment.promise->setException(
                std::make_exception_ptr(TransferFailed("the transfer failed")));
        else if (outcome == Outcome::Canceled)
            attachment.promise->setException(
                std::make_exception_ptr(TransferCanceled("the transfer was cancelled")));
        attachment.promise->finish();
    }
    // Completed and handed over: the transfer leaves the list.
    if (outcome == Outcome::Completed)
        m_service->dismiss(self);
}

DownloadOperation::Record DownloadOperation::record() const {
    std::lock_guard lock(m_mutex);
    Record entry;
    entry.guid = m_guid;
    // The encoded form is plain ASCII, so Latin-1 loses nothing and fromRecord can reverse it.
    entry.uri = QString::fromLatin1(m_uri.toEncoded());
    entry.address = m_address;
    entry.path = m_resultFile->Path();
    entry.status = m_status;
    entry.total = m_total;
    entry.finished = m_finished;
    entry.etag = m_etag;
    entry.lastModified = m_lastModified;
    return entry;
}

DownloadOperationPtr DownloadOperation::fromRecord(std::shared_ptr<TransferService> service,
                                                   const Record& entry) {
    auto operation = std::make_shared<DownloadOperation>(
        Passkey{}, std::move(service), entry.guid, QUrl::fromEncoded(entry.uri.toLatin1()),
        entry.address, std::make_shared<StorageFile>(entry.path));
    const QFileInfo file(entry.path);
    const quint64 onDisk = file.exists() ? static_cast<quint64>(file.size()) : 0;
    operation->m_phase = Phase::Waiting;
    operation->m_total = entry.total;
    // The record holds no received count; the file's size stands in for it.
    operation->m_received = onDisk;
    operation->m_etag = entry.etag;
    operation->m_lastModified = entry.lastModified;
    // A recorded finish counts only while the file still matches: with 1000 recorded and 900 on
    // disk the transfer is unfinished, and an attach continues at byte 900. With an unknown total
    // an existing file is enough.
    operation->m_finished =
        entry.finished && file.exists() && (entry.total == 0 || onDisk == entry.total);
    // A transfer whose bytes all arrived but that nobody attached to yet reads as still
    // running with every byte received, until an attach hands it over; so does one that
    // was recorded as completed but whose file no longer holds every byte.
    const bool reportsRunning =
        operation->m_finished || entry.status == BackgroundTransferStatus::Completed;
    operation->m_status = reportsRunning ? BackgroundTransferStatus::Running : entry.status;
    return operation;
}

} // namespace platform
