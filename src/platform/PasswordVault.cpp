#include "PasswordVault.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QPromise>
#include <QStringList>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>
#include <qt6keychain/keychain.h>

namespace platform {
namespace {

// Guards both the vault pointer and the generation, so the two change together.
std::mutex currentMutex;
std::shared_ptr<PasswordVault> currentVault;
quint64 currentGeneration = 0;

// The names qtkeychain reaches a store under: the Secret Service, and KWallet's daemon
// (Plasma 5, and the older one it falls back to).
const QStringList keyringNames{QStringLiteral("org.freedesktop.secrets"), QStringLiteral("org.kde.kwalletd5"),
                               QStringLiteral("org.kde.kwalletd")};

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

QFuture<void> PasswordVault::WhenIdle() {
    return readyVoid();
}

void PasswordVault::AbandonPending() {}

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

MemoryEntries::Ticket MemoryEntries::ticket(const QString& resource, const QString& userName) {
    std::lock_guard lock(m_mutex);
    return ++m_order[entryKey(resource, userName)].asked;
}

bool MemoryEntries::takesEffectLocked(const QString& key, Ticket ticket) {
    Order& order = m_order[key];
    if (ticket <= order.applied)
        return false;
    order.applied = ticket;
    return true;
}

void MemoryEntries::insert(const QString& resource, const QString& userName, const QString& password) {
    insert(resource, userName, password, ticket(resource, userName));
}

void MemoryEntries::remove(const QString& resource, const QString& userName) {
    remove(resource, userName, ticket(resource, userName));
}

void MemoryEntries::insert(const QString& resource, const QString& userName, const QString& password,
                           Ticket ticket) {
    std::lock_guard lock(m_mutex);
    const QString key = entryKey(resource, userName);
    if (takesEffectLocked(key, ticket))
        m_entries.insert(key, password);
}

void MemoryEntries::remove(const QString& resource, const QString& userName, Ticket ticket) {
    std::lock_guard lock(m_mutex);
    const QString key = entryKey(resource, userName);
    if (takesEffectLocked(key, ticket))
        m_entries.remove(key);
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
    int running = 0; // jobs asked and not yet answered
    quint64 lastRequest = 0;
    std::map<quint64, std::function<void()>> unanswered;
    std::vector<std::shared_ptr<QPromise<void>>> idleWaiters;

    // True when the memory store serves; decided at the first request by asking the
    // bus whether a store is there at all.
    bool usingMemory() {
        std::lock_guard lock(mutex);
        if (!fallback) {
            fallback = !KeyringOnBus();
            if (*fallback)
                warn();
        }
        return *fallback;
    }

    // A request handed to the store; `giveUp` answers it without the store.
    quint64 jobStarted(std::function<void()> giveUp) {
        std::lock_guard lock(mutex);
        ++running;
        unanswered.emplace(++lastRequest, std::move(giveUp));
        return lastRequest;
    }

    // True when the store's answer is the request's own (it was not given up).
    bool claim(quint64 request) {
        std::lock_guard lock(mutex);
        return unanswered.erase(request) > 0;
    }

    // Answers every request still waiting as a declined one.
    void abandon() {
        std::map<quint64, std::function<void()>> waiting;
        std::vector<std::shared_ptr<QPromise<void>>> idle;
        {
            std::lock_guard lock(mutex);
            waiting = std::exchange(unanswered, {});
            running -= static_cast<int>(waiting.size());
            if (running == 0)
                idle = std::exchange(idleWaiters, {});
        }
        for (auto& [request, giveUp] : waiting)
            giveUp();
        for (const auto& waiter : idle)
            waiter->finish();
    }

    void jobEnded() {
        std::vector<std::shared_ptr<QPromise<void>>> idle;
        {
            std::lock_guard lock(mutex);
            if (--running == 0)
                idle = std::exchange(idleWaiters, {});
        }
        for (const auto& waiter : idle)
            waiter->finish();
    }

    QFuture<void> whenIdle() {
        std::lock_guard lock(mutex);
        if (running == 0)
            return readyVoid();
        auto waiter = std::make_shared<QPromise<void>>();
        waiter->start();
        idleWaiters.push_back(waiter);
        return waiter->future();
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

bool KeychainPasswordVault::KeyringOnBus() {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    const QDBusConnectionInterface* daemon = bus.isConnected() ? bus.interface() : nullptr;
    if (!daemon)
        return false;
    for (const QString& name : keyringNames) {
        const QDBusReply<bool> running = daemon->isServiceRegistered(name);
        if (running.isValid() && running.value())
            return true;
    }
    const QDBusReply<QStringList> startable = daemon->activatableServiceNames();
    if (!startable.isValid())
        return false;
    for (const QString& name : keyringNames) {
        if (startable.value().contains(name))
            return true;
    }
    return false;
}

QFuture<void> KeychainPasswordVault::WhenIdle() {
    return m_state->whenIdle();
}

void KeychainPasswordVault::AbandonPending() {
    m_state->abandon();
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
    auto promise = std::make_shared<QPromise<std::optional<QString>>>();
    promise->start();
    auto* job = new QKeychain::ReadPasswordJob(resource);
    job->setKey(userName);
    const quint64 request = m_state->jobStarted([promise] {
        promise->addResult(std::nullopt);
        promise->finish();
    });
    startJob(job, [state = m_state, promise, request, resource, userName](QKeychain::Job& done,
                                                                          KeyringAnswer answer) {
        if (!state->claim(request))
            return;
        std::optional<QString> secret;
        switch (answer) {
        case KeyringAnswer::Done:
            secret = static_cast<QKeychain::ReadPasswordJob&>(done).textData();
            break;
        case KeyringAnswer::Missing:
        case KeyringAnswer::Declined:
            break;
        case KeyringAnswer::Broken:
            state->fallBack();
            secret = state->memory.value(resource, userName);
            break;
        }
        promise->addResult(secret);
        promise->finish();
        state->jobEnded();
    });
    return promise->future();
}

QFuture<bool> KeychainPasswordVault::Add(const QString& resource, const QString& userName,
                                         const QString& password) {
    // The memory store keeps the order in which the changes were asked, also when the
    // keyring fails under a change and the memory store takes it late.
    const MemoryEntries::Ticket ticket = m_state->memory.ticket(resource, userName);
    if (m_state->usingMemory()) {
        m_state->memory.insert(resource, userName, password, ticket);
        return ready(false);
    }
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    auto* job = new QKeychain::WritePasswordJob(resource);
    job->setKey(userName);
    job->setTextData(password);
    const quint64 request = m_state->jobStarted([promise] {
        promise->addResult(false);
        promise->finish();
    });
    startJob(job, [state = m_state, promise, request, resource, userName, password, ticket](QKeychain::Job&,
                                                                                             KeyringAnswer answer) {
        if (!state->claim(request))
            return;
        const bool lasting = answer == KeyringAnswer::Done;
        if (answer == KeyringAnswer::Broken) {
            state->fallBack();
            state->memory.insert(resource, userName, password, ticket);
        }
        promise->addResult(lasting);
        promise->finish();
        state->jobEnded();
    });
    return promise->future();
}

QFuture<void> KeychainPasswordVault::Remove(const QString& resource, const QString& userName) {
    m_state->memory.remove(resource, userName, m_state->memory.ticket(resource, userName));
    if (m_state->usingMemory())
        return readyVoid();
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    auto* job = new QKeychain::DeletePasswordJob(resource);
    job->setKey(userName);
    const quint64 request = m_state->jobStarted([promise] { promise->finish(); });
    startJob(job, [state = m_state, promise, request](QKeychain::Job&, KeyringAnswer answer) {
        if (!state->claim(request))
            return;
        if (answer == KeyringAnswer::Broken)
            state->fallBack();
        promise->finish();
        state->jobEnded();
    });
    return promise->future();
}

} // namespace platform
