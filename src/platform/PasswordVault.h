#pragma once

#include <QFuture>
#include <QHash>
#include <QString>
#include <memory>
#include <mutex>
#include <optional>

namespace platform {

// The credential store: one secret per (resource, user name) entry. Every call returns
// at once; its future finishes on the thread that asked (the UI thread) once the store
// has answered, however long that takes: a keyring may wait for the person to unlock it.
class PasswordVault {
public:
    virtual ~PasswordVault() = default;

    // The stored secret; absent when the entry does not exist or the store stayed shut
    // (its unlock prompt was dismissed).
    virtual QFuture<std::optional<QString>> Retrieve(const QString& resource, const QString& userName) = 0;
    // Replaces the entry. True when the secret now lies in a store that outlives the
    // process; false when it is held for this run only, or not at all.
    virtual QFuture<bool> Add(const QString& resource, const QString& userName, const QString& password) = 0;
    // Removes the entry; removing a missing entry is not an error.
    virtual QFuture<void> Remove(const QString& resource, const QString& userName) = 0;

    // The process-wide vault: the system keyring unless a test installed another.
    static PasswordVault& Current();
    static void SetCurrent(std::shared_ptr<PasswordVault> vault);
    // Changes whenever SetCurrent installs a vault, so that values kept from the
    // previous one can be told apart.
    static quint64 Generation();
};

// Entries held in memory; thread-safe.
class MemoryEntries {
public:
    std::optional<QString> value(const QString& resource, const QString& userName) const;
    void insert(const QString& resource, const QString& userName, const QString& password);
    void remove(const QString& resource, const QString& userName);

private:
    mutable std::mutex m_mutex;
    QHash<QString, QString> m_entries;
};

// Secrets held in memory for the life of the process only; every future is finished
// when it is returned.
class MemoryPasswordVault : public PasswordVault {
public:
    QFuture<std::optional<QString>> Retrieve(const QString& resource, const QString& userName) override;
    // Always false: nothing here outlives the process.
    QFuture<bool> Add(const QString& resource, const QString& userName, const QString& password) override;
    QFuture<void> Remove(const QString& resource, const QString& userName) override;

private:
    MemoryEntries m_entries;
};

// The desktop's Secret Service through qtkeychain. A job runs until the service
// answers: a locked keyring's prompt is waited for as long as the person takes. Only a
// Secret Service that is absent from the session bus (neither running nor startable)
// or that fails selects the memory store, for this run, with one warning on stderr;
// secrets are never written to a plain file.
class KeychainPasswordVault : public PasswordVault {
public:
    KeychainPasswordVault();

    QFuture<std::optional<QString>> Retrieve(const QString& resource, const QString& userName) override;
    // True only when the Secret Service stored the secret.
    QFuture<bool> Add(const QString& resource, const QString& userName, const QString& password) override;
    QFuture<void> Remove(const QString& resource, const QString& userName) override;

    // True once the keyring failed (or is absent) and secrets live in memory only.
    bool isUsingMemoryFallback() const;

    // Whether the session bus has a Secret Service or can start one; asked of the bus
    // itself, which answers at once.
    static bool SecretServiceOnBus();

    // Shared with the running jobs, which may end after this vault is gone.
    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace platform
