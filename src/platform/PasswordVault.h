#pragma once

#include <QHash>
#include <QString>
#include <memory>
#include <mutex>
#include <optional>

namespace platform {

// The credential store: one secret per (resource, user name) entry.
class PasswordVault {
public:
    virtual ~PasswordVault() = default;

    // The stored secret, or absent when the entry does not exist.
    virtual std::optional<QString> Retrieve(const QString& resource, const QString& userName) = 0;
    // Replaces the entry. True when the secret now lies in a store that outlives the
    // process; false when it is held for this run only.
    virtual bool Add(const QString& resource, const QString& userName, const QString& password) = 0;
    // Removes the entry; removing a missing entry is not an error.
    virtual void Remove(const QString& resource, const QString& userName) = 0;

    // The process-wide vault: the system keyring unless a test installed another.
    static PasswordVault& Current();
    static void SetCurrent(std::shared_ptr<PasswordVault> vault);
    // Changes whenever SetCurrent installs a vault, so that values kept from the
    // previous one can be told apart.
    static quint64 Generation();
};

// Secrets held in memory for the life of the process only.
class MemoryPasswordVault : public PasswordVault {
public:
    std::optional<QString> Retrieve(const QString& resource, const QString& userName) override;
    // Always false: nothing here outlives the process.
    bool Add(const QString& resource, const QString& userName, const QString& password) override;
    void Remove(const QString& resource, const QString& userName) override;

private:
    std::mutex m_mutex;
    QHash<QString, QString> m_entries;
};

// The desktop's Secret Service through qtkeychain. When no Secret Service answers,
// secrets are kept in memory for this run (with one warning on stderr) and never
// written to a plain file.
class KeychainPasswordVault : public PasswordVault {
public:
    std::optional<QString> Retrieve(const QString& resource, const QString& userName) override;
    // True only when the Secret Service stored the secret.
    bool Add(const QString& resource, const QString& userName, const QString& password) override;
    void Remove(const QString& resource, const QString& userName) override;

    // True once the keyring failed and secrets live in memory only.
    bool isUsingMemoryFallback() const;

private:
    void fallBack();

    mutable std::mutex m_mutex;
    bool m_fallback = false;
    MemoryPasswordVault m_memory;
};

} // namespace platform
