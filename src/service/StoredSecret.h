#pragma once

#include "platform/Text.h"

#include <QFuture>
#include <QString>
#include <mutex>

namespace SDK {

// One secret in the credential store, with the older local setting that earlier
// versions kept it under. Reading moves a value found only under the older setting
// into the store, once: the older setting is removed only when the store keeps the
// secret beyond this run (not when it fell back to memory). The store answers
// asynchronously; call on the UI thread, whose event loop carries its answers.
class StoredSecret {
public:
    StoredSecret(QString vaultUser, QString legacySettingKey);

    QFuture<platform::OptionalText> read() const;
    // An absent or empty value removes the entry and the older setting. Finishes once
    // the store has answered: true when it keeps the value beyond this run (a removal
    // gives true).
    QFuture<bool> write(const platform::OptionalText& value) const;

private:
    QString m_vaultUser;
    QString m_legacyKey;
};

// A StoredSecret whose value is read from the store once and then kept, so that
// callers that must not wait (a timer, a property getter, a worker) read the kept value
// at once. Writes change the kept value at once and go on to the store. A vault
// installed later (tests) is read afresh by the next load. Thread-safe; load and write
// on the UI thread.
class KeptSecret {
public:
    KeptSecret(QString vaultUser, QString legacySettingKey);

    // Reads the store unless the value is already kept (or being read); finishes when
    // the value is kept.
    QFuture<void> load();
    // The kept value; absent while nothing was loaded yet.
    platform::OptionalText value();
    QFuture<void> write(const platform::OptionalText& value);

private:
    bool isKeptLocked() const;

    StoredSecret m_secret;
    std::mutex m_mutex;
    bool m_kept = false;
    quint64 m_generation = 0;
    // Written since the running load started: the load's answer is older and dropped.
    quint64 m_writes = 0;
    QFuture<void> m_loading = QtFuture::makeReadyFuture();
    platform::OptionalText m_value;
};

// Resource name of the application's entries in the credential store.
inline const QString kVaultResource = QStringLiteral("Zandole");

} // namespace SDK
