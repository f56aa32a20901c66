#pragma once

#include "platform/Text.h"

#include <QString>
#include <mutex>

namespace SDK {

// One secret in the credential store, with the older local setting that earlier
// versions kept it under. Reading moves a value found only under the older setting
// into the store, once: the older setting is removed only when the store keeps the
// secret beyond this run (not when it fell back to memory).
class StoredSecret {
public:
    StoredSecret(QString vaultUser, QString legacySettingKey);

    platform::OptionalText read() const;
    // An absent or empty value removes the entry and the older setting.
    void write(const platform::OptionalText& value) const;

private:
    QString m_vaultUser;
    QString m_legacyKey;
};

// A StoredSecret whose value is read from the store once and then kept: the keyring
// answers over D-Bus and may take seconds, so callers that must not wait (a timer, a
// property getter) read the kept value. Writes go through to the store and the kept
// value. A vault installed later (tests) is read afresh. Thread-safe.
class KeptSecret {
public:
    KeptSecret(QString vaultUser, QString legacySettingKey);

    // Reads the store now unless the value is already kept.
    void load();
    // The kept value; reads the store only when nothing was loaded yet.
    platform::OptionalText value();
    void write(const platform::OptionalText& value);

private:
    bool isKept() const;

    StoredSecret m_secret;
    std::mutex m_mutex;
    bool m_kept = false;
    quint64 m_generation = 0;
    platform::OptionalText m_value;
};

// Resource name of the application's entries in the credential store.
inline const QString kVaultResource = QStringLiteral("Zandole");

} // namespace SDK
