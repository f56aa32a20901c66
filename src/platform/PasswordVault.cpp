/*
 * Stores secrets in the desktop keyring and turns to memory when the keyring is absent or fails.
 * Current() hands out the installed vault, making a keychain vault if there is none. Each keychain
 * request first asks the shared State which store serves; on the keyring path it starts a job
 * whose callback finishes the promise behind the returned future. A broken answer switches the
 * State to memory, and it stays there for the rest of its life.
 */
#include "PasswordVault.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QPromise>
#include <cstdio>
#include <qt6keychain/keychain.h>

namespace platform {
namespace {

// Guards both the vault pointer and the generation, so the two change together.
std::mutex currentMutex;
std::shared_ptr<PasswordVault> currentVault;
quint64 currentGeneration = 0;

const QString secretServiceName = QStringLiteral("org.freedesktop.secrets");

// The separator keeps pairs apart that would otherwise join to the same text: ("ab", "c") and
// ("a", "bc").
QString entryKey(const QString& resource, const QString& userName) {
    return resource + QChar(0x1f) + userName;
}

template <typename T> QFuture<T> ready(T value) {
    return QtFuture::makeReadyFuture(std::move(value));
}

QFuture<void> readyVoid() {
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

enum class KeyringAnswer {
    Done,
    Missing,
    // The person declined (a dismissed prompt): this request fails, the store stays.
    Declined,
    // The service failed: the memory store takes over for the run.
    Broken,
};

KeyringAnswer answerOf(const QKeychain::Job& job) {
    switch (job.error()) {
    case QKeychain::NoError:
        return KeyringAnswer::Done;
    case QKeychain::EntryNotFound:
        return KeyringAnswer::Missing;
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        return KeyringAnswer::Declined;
    // Any error not named above counts as a failed service and so moves later requests to memory.
    default:
        return KeyringAnswer::Broken;
    }
}

// Starts `job` and hands its answer to `finished` when it ends, however late. The job
// lives on the heap until then and deletes itself afterwards; the handler belongs to
// the job, so nothing it reaches is gone before the answer comes.
template <typename Finished> void startJob(QKeychain::Job* job, Finished finished) {
    job->setAutoDelete(true);
    // Connected before start(), so that the answer cannot arrive unheard.
    QObject::connect(job, &QKeychain::Job::finished, job,
                     [finished = std::move(finished)](QKeychain::Job* done) mutable {
                         finished(*done, answerOf(*done));
                     });
    job->start();
}

} // namespace

PasswordVault& PasswordVault::Current() {
    std::lock_guard lock(currentMutex);
    if (!currentVault)
        currentVault = std::make_shared<KeychainPasswordVault>();
    // The reference does not own the vault: SetCurrent may release it, so call Current() again
    // rather than keep the result.
    return *currentVault;
}

void PasswordVault::SetCurrent(std::shared_ptr<PasswordVault> vault) {
    std::lock_guard lock(currentMutex);
    // A null vault is allowed: the next Current() then makes a fresh keychain vault.
    currentVault = std::move(vault);
    ++currentGeneration;
}

quint64 PasswordVault::Generation() {
    std::lock_guard lock(currentMutex);
    return currentGeneration;
}

std::optional<QString> MemoryEntries::value(const QString& resource, const QString& userName) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_entries.constFind(entryKey(resource, userName));
    if (it == m_entries.constEnd())
        return std::nullopt;
    return *it;
}

void MemoryEntries::insert(const QString& resource, const QString& userName, const QString& password) {
    std::lock_guard lock(m_mutex);
    m_entries.insert(entryKey(resource, userName), password);
}

void MemoryEntries::remove(const QString& resource, const QString& userName) {
    std::lock_guard lock(m_mutex);
    m_entries.remove(entryKey(resource, userName));
}

QFuture<std::optional<QString>> MemoryPasswordVault::Retrieve(const QString& resource,
                                                              const QString& userName) {
    return ready(m_entries.value(resource, userName));
}

QFuture<bool> MemoryPasswordVault::Add(const QString& resource, const QString& userName,
                                       const QString& password) {
    m_entries.insert(resource, userName, password);
    return ready(false);
}

QFuture<void> MemoryPasswordVault::Remove(const QString& resource, const QString& userName) {
    m_entries.remove(resource, userName);
    return readyVoid();
}

struct KeychainPasswordVault::State {
    std::mutex mutex;
    std::optional<bool> fallback; // unknown until the first request
    MemoryEntries memory;

    // True when the memory store serves; decided at the first request by asking the
    // bus whether a Secret Service is there at all.
    bool usingMemory() {
        // Held while the bus is asked, so that simultaneous first requests lead to one question
        // and one warning.
        std::lock_guard lock(mutex);
        if (!fallback) {
            fallback = !SecretServiceOnBus();
            if (*fallback)
                warn();
        }
        return *fallback;
    }

    void fallBack() {
        std::lock_guard lock(mutex);
        // An undecided fallback does not equal true, so both "undecided" and "keyring" go on to
        // switch. Several jobs failing together still warn once.
        if (fallback == true)
            return;
        fallback = true;
        warn();
    }

private:
    static void warn() {
        std::fputs("zandole: no Secret Service answers; secrets are kept in memory for this run "
                   "only\n",
                   stderr);
    }
};

KeychainPasswordVault::KeychainPasswordVault()
    : m_state(std::make_shared<State>()) {}

bool KeychainPasswordVault::SecretServiceOnBus() {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    const QDBusConnectionInterface* daemon = bus.isConnected() ? bus.interface() : nullptr;
    if (!daemon)
        return false;
    const QDBusReply<bool> running = daemon->isServiceRegistered(secretServiceName);
    // A service that is not running yet is good enough if the bus can start it on demand, which
    // the second question finds out.
    if (running.isValid() && running.value())
        return true;
    const QDBusReply<QStringList> startable = daemon->activatableServiceNames();
    return startable.isValid() && startable.value().contains(secretServiceName);
}

bool KeychainPasswordVault::isUsingMemoryFallback() const {
    std::lock_guard lock(m_state->mutex);
    // Before the first request nothing is decided, and that reads as false.
    return m_state->fallback.value_or(false);
}

QFuture<std::optional<QString>> KeychainPasswordVault::Retrieve(const QString& resource,
                                                                const QString& userName) {
    if (m_state->usingMemory())
        return ready(m_state->memory.value(resource, userName));
    // Shared with the callback because it must outlive this call: a QPromise destroyed before
    // finish() cancels its future.
    auto promise = std::make_shared<QPromise<std::optional<QString>>>();
    promise->start();
    auto* job = new QKeychain::ReadPasswordJob(resource);
    job->setKey(userName);
    // Captures the State rather than `this`, so the answer can be handled after the vault is gone.
    startJob(job, [state = m_state, promise, resource, userName](QKeychain::Job& done, KeyringAnswer answer) {
        std::optional<QString> secret;
        switch (answer) {
        case KeyringAnswer::Done:
            secret = static_cast<QKeychain::ReadPasswordJob&>(done).textData();
            break;
        // Both leave the secret empty and finish normally. Declined does not touch the fallback,
        // so the next request asks the keyring again.
        case KeyringAnswer::Missing:
        case KeyringAnswer::Declined:
            break;
        case KeyringAnswer::Broken:
            state->fallBack();
            // Memory may already hold this entry, if an Add that was under way at the same time
            // failed first and put it there.
            secret = state->memory.value(resource, userName);
            break;
        }
        promise->addResult(secret);
        promise->finish();
    });
    return promise->future();
}

QFuture<bool> KeychainPasswordVault::Add(const QString& resource, const QString& userName,
                                         const QString& password) {
    if (m_state->usingMemory()) {
        m_state->memory.insert(resource, userName, password);
        return ready(false);
    }
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    auto* job = new QKeychain::WritePasswordJob(resource);
    job->setKey(userName);
    job->setTextData(password);
    startJob(job, [state = m_state, promise, resource, userName, password](QKeychain::Job&,
                                                                            KeyringAnswer answer) {
        // Done alone gives true. Declined keeps the password nowhere; Broken keeps it in memory,
        // yet still answers false because it will not outlast the process.
        const bool lasting = answer == KeyringAnswer::Done;
        if (answer == KeyringAnswer::Broken) {
            state->fallBack();
            state->memory.insert(resource, userName, password);
        }
        promise->addResult(lasting);
        promise->finish();
    });
    return promise->future();
}

QFuture<void> KeychainPasswordVault::Remove(const QString& resource, const QString& userName) {
    // Done before the store is chosen, so it covers the memory case; on the keyring path removing
    // an absent entry does no harm.
    m_state->memory.remove(resource, userName);
    if (m_state->usingMemory())
        return readyVoid();
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    auto* job = new QKeychain::DeletePasswordJob(resource);
    job->setKey(userName);
    startJob(job, [state = m_state, promise](QKeychain::Job&, KeyringAnswer answer) {
        // The future carries no outcome: it finishes alike for a removed, missing or declined
        // entry, and after a failure, which only switches later requests to memory.
        if (answer == KeyringAnswer::Broken)
            state->fallBack();
        promise->finish();
    });
    return promise->future();
}

} // namespace platform
