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
    // Finishes once no request asked so far is still waiting for the store.
    virtual QFuture<void> WhenIdle();
    // The end of the process: every request still waiting is answered now as the store
    // had declined it, while the application that its continuations run in exists; the
    // store's answer, should it come, changes nothing.
    virtual void AbandonPending();

    // The process-wide vault: the system keyring unless a test installed another.
    static PasswordVault& Current();
    static void SetCurrent(std::shared_ptr<PasswordVault> vault);
    // Changes whenever SetCurrent installs a vault, so that values kept from the
    // previous one can be told apart.
    static quint64 Generation();
};

// Entries held in memory; thread-safe. Changes to one entry take effect in the order
// they were asked: a change that answers late carries the ticket it took when it was
// asked, and is dropped when a change asked after it has already taken effect.
class MemoryEntries {
public:
    using Ticket = quint64;

    std::optional<QString> value(const QString& resource, const QString& userName) const;
    // A place in the order of changes to the entry, taken when a change is asked.
    Ticket ticket(const QString& resource, const QString& userName);
    // Both apply at once, in the order of the calls.
    void insert(const QString& resource, const QString& userName, const QString& password);
    void remove(const QString& resource, const QString& userName);
    // Both apply unless a change with a later ticket already took effect.
    void insert(const QString& resource, const QString& userName, const QString& password, Ticket ticket);
    void remove(const QString& resource, const QString& userName, Ticket ticket);

private:
    struct Order {
        Ticket asked = 0;
        Ticket applied = 0;
    };
    // True when the change holding `ticket` may take effect; records it.
    bool takesEffectLocked(const QString& key, Ticket ticket);

    mutable std::mutex m_mutex;
    QHash<QString, QString> m_entries;
    QHash<QString, Order> m_order;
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

// The desktop's credential store through qtkeychain, which picks the one the running
// desktop uses: KWallet on KDE Plasma (through its own interface, also when it offers
// no Secret Service), a Secret Service elsewhere. A job runs until the store answers:
// a locked keyring's prompt is waited for as long as the person takes. Only when no
// store is on the session bus (none running nor startable), or the store fails, do the
// secrets live in memory, for this run, with one warning on stderr; they are never
// written to a plain file. A declined request (the person refused access) fails alone.
class KeychainPasswordVault : public PasswordVault {
public:
    KeychainPasswordVault();

    QFuture<std::optional<QString>> Retrieve(const QString& resource, const QString& userName) override;
    // True only when the Secret Service stored the secret.
    QFuture<bool> Add(const QString& resource, const QString& userName, const QString& password) override;
    QFuture<void> Remove(const QString& resource, const QString& userName) override;
    QFuture<void> WhenIdle() override;
    void AbandonPending() override;

    // True once the keyring failed (or is absent) and secrets live in memory only.
    bool isUsingMemoryFallback() const;

    // Whether the session bus has a store qtkeychain speaks to (a Secret Service, or
    // KWallet's daemon) or can start one; asked of the bus itself, which answers at once.
    static bool KeyringOnBus();

    // Shared with the running jobs, which may end after this vault is gone.
    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace platform
