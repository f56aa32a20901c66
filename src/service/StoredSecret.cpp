#include "StoredSecret.h"

#include "platform/ApplicationData.h"
#include "platform/PasswordVault.h"

namespace SDK {

StoredSecret::StoredSecret(QString vaultUser, QString legacySettingKey)
    : m_vaultUser(std::move(vaultUser))
    , m_legacyKey(std::move(legacySettingKey)) {}

platform::OptionalText StoredSecret::read() const {
    auto& vault = platform::PasswordVault::Current();
    if (auto secret = vault.Retrieve(kVaultResource, m_vaultUser))
        return secret;
    auto& settings = platform::ApplicationData::Current().LocalSettingsContainer();
    auto legacy = settings.textValue(m_legacyKey);
    if (!legacy)
        return std::nullopt;
    // The older setting goes only once the store keeps the secret beyond this run:
    // with the keyring unavailable, removing it would lose the account at the next start.
    if (vault.Add(kVaultResource, m_vaultUser, *legacy))
        settings.remove(m_legacyKey);
    return legacy;
}

void StoredSecret::write(const platform::OptionalText& value) const {
    auto& vault = platform::PasswordVault::Current();
    if (value && !value->isEmpty()) {
        vault.Add(kVaultResource, m_vaultUser, *value);
        return;
    }
    vault.Remove(kVaultResource, m_vaultUser);
    platform::ApplicationData::Current().LocalSettingsContainer().remove(m_legacyKey);
}

KeptSecret::KeptSecret(QString vaultUser, QString legacySettingKey)
    : m_secret(std::move(vaultUser), std::move(legacySettingKey)) {}

bool KeptSecret::isKept() const {
    return m_kept && m_generation == platform::PasswordVault::Generation();
}

void KeptSecret::load() {
    std::lock_guard lock(m_mutex);
    if (isKept())
        return;
    m_generation = platform::PasswordVault::Generation();
    m_value = m_secret.read();
    m_kept = true;
}

platform::OptionalText KeptSecret::value() {
    load();
    std::lock_guard lock(m_mutex);
    return m_value;
}

void KeptSecret::write(const platform::OptionalText& value) {
    std::lock_guard lock(m_mutex);
    m_secret.write(value);
    m_generation = platform::PasswordVault::Generation();
    m_value = value && !value->isEmpty() ? value : std::nullopt;
    m_kept = true;
}

} // namespace SDK
