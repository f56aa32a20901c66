#pragma once

#include "platform/Text.h"

#include <QString>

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

// Resource name of the application's entries in the credential store.
inline const QString kVaultResource = QStringLiteral("Zandole");

} // namespace SDK
