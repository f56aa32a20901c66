#include "StoredSecret.h"

#include "Logging.h"
#include "platform/ApplicationData.h"
#include "platform/PasswordVault.h"

#include <QCoreApplication>

namespace SDK {
namespace {

platform::LocalSettings& settings() {
    return platform::ApplicationData::Current().LocalSettingsContainer();
}

QFuture<void> finishedFuture() {
    return QtFuture::makeReadyFuture();
}

} // namespace

StoredSecret::StoredSecret(QString vaultUser, QString legacySettingKey)
    : m_vaultUser(std::move(vaultUser))
    , m_legacyKey(std::move(legacySettingKey)) {}

QFuture<platform::OptionalText> StoredSecret::read() const {
    return platform::PasswordVault::Current()
        .Retrieve(kVaultResource, m_vaultUser)
        .then(QCoreApplication::instance(),
              [user = m_vaultUser, legacyKey = m_legacyKey](std::optional<QString> secret) -> platform::OptionalText {
                  // The vault's entry wins; the older setting is looked at only when there is
                  // none.
                  if (secret)
                      return secret;
                  auto legacy = settings().textValue(legacyKey);
                  if (!legacy)
                      return std::nullopt;
                  // The older setting goes only once the store keeps the secret beyond
                  // this run: with the keyring unavailable, removing it would lose the
                  // account at the next start.
                  platform::PasswordVault::Current()
                      .Add(kVaultResource, user, *legacy)
                      .then(QCoreApplication::instance(), [legacyKey](bool lasting) {
                          if (lasting)
                              settings().remove(legacyKey);
                      })
                      .onFailed(QCoreApplication::instance(), [] {
                          platform::logSwallowedException(lcService(), "moving an older secret");
                      });
                  // Returned without waiting for the move into the vault, so a failed move does
                  // not cost the caller the secret.
                  return legacy;
              });
}

QFuture<bool> StoredSecret::write(const platform::OptionalText& value) const {
    auto& vault = platform::PasswordVault::Current();
    if (value && !value->isEmpty())
        return vault.Add(kVaultResource, m_vaultUser, *value);
    settings().remove(m_legacyKey);
    return vault.Remove(kVaultResource, m_vaultUser).then([] { return true; });
}

KeptSecret::KeptSecret(QString vaultUser, QString legacySettingKey)
    : m_secret(std::move(vaultUser), std::move(legacySettingKey)) {}

// The caller must hold m_mutex.
bool KeptSecret::isKeptLocked() const {
    return m_kept && m_generation == platform::PasswordVault::Generation();
}

QFuture<void> KeptSecret::load() {
    std::unique_lock lock(m_mutex);
    if (isKeptLocked())
        return finishedFuture();
    const quint64 generation = platform::PasswordVault::Generation();
    // A read under way for this vault serves the caller too (a continuation's future
    // reports itself invalid until it runs, so only its end counts).
    if (m_generation == generation && !m_loading.isFinished())
        return m_loading;
    // What was kept came from another vault.
    m_kept = false;
    m_value.reset();
    m_generation = generation;
    const quint64 writes = m_writes;
    lock.unlock();
    QFuture<void> loading =
        m_secret.read()
            .then(QCoreApplication::instance(),
                  [this, generation, writes](platform::OptionalText value) {
                      std::lock_guard lock(m_mutex);
                      if (generation != m_generation || writes != m_writes)
                          return;
                      m_value = std::move(value);
                      m_kept = true;
                  })
            .onFailed(QCoreApplication::instance(), [this, generation, writes] {
                platform::logSwallowedException(lcService(), "reading a stored secret");
                std::lock_guard lock(m_mutex);
                if (generation != m_generation || writes != m_writes)
                    return;
                m_value.reset();
                m_kept = true;
            });
    lock.lock();
    m_loading = loading;
    return loading;
}

// Neither waits nor starts a load; before the first load() or write() the result is absent.
platform::OptionalText KeptSecret::value() {
    std::lock_guard lock(m_mutex);
    return m_generation == platform::PasswordVault::Generation() ? m_value : std::nullopt;
}

QFuture<void> KeptSecret::write(const platform::OptionalText& value) {
    {
        std::lock_guard lock(m_mutex);
        m_generation = platform::PasswordVault::Generation();
        m_value = value && !value->isEmpty() ? value : std::nullopt;
        m_kept = true;
        ++m_writes;
    }
    return m_secret.write(value).then([](bool) {});
}

} // namespace SDK
