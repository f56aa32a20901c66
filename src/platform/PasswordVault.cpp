#include "PasswordVault.h"

#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <qt6keychain/keychain.h>

namespace platform {
namespace {

std::mutex currentMutex;
std::shared_ptr<PasswordVault> currentVault;
quint64 currentGeneration = 0;

QString entryKey(const QString& resource, const QString& userName) {
    return resource + QChar(0x1f) + userName;
}

enum class KeyringAnswer { Done, Missing, Unavailable };

// Runs one qtkeychain job to its end. Jobs talk to the Secret Service over D-Bus
// asynchronously; the callers of the vault expect a plain call, so the job is waited
// for in a local loop (bounded, so a hung service cannot freeze the caller).
KeyringAnswer runJob(QKeychain::Job& job) {
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    job.setAutoDelete(false);
    job.start();
    if (!finished)
        loop.exec();
    if (!finished)
        return KeyringAnswer::Unavailable;
    switch (job.error()) {
    case QKeychain::NoError:
        return KeyringAnswer::Done;
    case QKeychain::EntryNotFound:
        return KeyringAnswer::Missing;
    default:
        return KeyringAnswer::Unavailable;
    }
}

} // namespace

PasswordVault& PasswordVault::Current() {
    std::lock_guard lock(currentMutex);
    if (!currentVault)
        currentVault = std::make_shared<KeychainPasswordVault>();
    return *currentVault;
}

void PasswordVault::SetCurrent(std::shared_ptr<PasswordVault> vault) {
    std::lock_guard lock(currentMutex);
    currentVault = std::move(vault);
    ++currentGeneration;
}

quint64 PasswordVault::Generation() {
    std::lock_guard lock(currentMutex);
    return currentGeneration;
}

std::optional<QString> MemoryPasswordVault::Retrieve(const QString& resource,
                                                     const QString& userName) {
    std::lock_guard lock(m_mutex);
    const auto it = m_entries.constFind(entryKey(resource, userName));
    if (it == m_entries.constEnd())
        return std::nullopt;
    return *it;
}

bool MemoryPasswordVault::Add(const QString& resource, const QString& userName,
                              const QString& password) {
    std::lock_guard lock(m_mutex);
    m_entries.insert(entryKey(resource, userName), password);
    return false;
}

void MemoryPasswordVault::Remove(const QString& resource, const QString& userName) {
    std::lock_guard lock(m_mutex);
    m_entries.remove(entryKey(resource, userName));
}

bool KeychainPasswordVault::isUsingMemoryFallback() const {
    std::lock_guard lock(m_mutex);
    return m_fallback;
}

void KeychainPasswordVault::fallBack() {
    std::lock_guard lock(m_mutex);
    if (m_fallback)
        return;
    m_fallback = true;
    std::fputs("zandole: no Secret Service answers; secrets are kept in memory for this run "
               "only\n",
               stderr);
}

std::optional<QString> KeychainPasswordVault::Retrieve(const QString& resource,
                                                       const QString& userName) {
    if (isUsingMemoryFallback())
        return m_memory.Retrieve(resource, userName);
    QKeychain::ReadPasswordJob job(resource);
    job.setKey(userName);
    switch (runJob(job)) {
    case KeyringAnswer::Done:
        return job.textData();
    case KeyringAnswer::Missing:
        return std::nullopt;
    case KeyringAnswer::Unavailable:
        break;
    }
    fallBack();
    return m_memory.Retrieve(resource, userName);
}

bool KeychainPasswordVault::Add(const QString& resource, const QString& userName,
                                const QString& password) {
    if (!isUsingMemoryFallback()) {
        QKeychain::WritePasswordJob job(resource);
        job.setKey(userName);
        job.setTextData(password);
        if (runJob(job) == KeyringAnswer::Done)
            return true;
        fallBack();
    }
    return m_memory.Add(resource, userName, password);
}

void KeychainPasswordVault::Remove(const QString& resource, const QString& userName) {
    m_memory.Remove(resource, userName);
    if (isUsingMemoryFallback())
        return;
    QKeychain::DeletePasswordJob job(resource);
    job.setKey(userName);
    if (runJob(job) == KeyringAnswer::Unavailable)
        fallBack();
}

} // namespace platform
