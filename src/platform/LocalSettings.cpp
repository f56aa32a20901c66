/*
 * Keeps settings as one JSON object in memory, read from disk on first access and written back
 * whole on each change. Public calls take the mutex and then load if needed; the private load and
 * save steps rely on that lock being held already. A load that fails marks the file as damaged,
 * and the next save moves it aside before writing.
 */
#include "LocalSettings.h"

#include "Logging.h"
#include "PrivateStorage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>
#include <cstdio>

namespace platform {

SettingWriteError::SettingWriteError(const QString& message)
    : std::runtime_error(message.toStdString()) {}

LocalSettings::LocalSettings(QString filePath)
    : m_path(std::move(filePath)) {}

void LocalSettings::ensureLoaded() const {
    if (m_loaded)
        return;
    // Set before reading, so a file that fails to load is not tried again on every access, only
    // after a reload.
    m_loaded = true;
    m_damaged = false;
    m_values = {};
    m_mistypedLogged.clear();
    QFile file(m_path);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        m_damaged = true;
        return;
    }
    const QByteArray bytes = file.readAll();
    // An empty file would fail to parse as JSON; returning here keeps it from being marked
    // damaged. An empty result with a read error goes on and is marked.
    if (bytes.isEmpty() && file.error() == QFileDevice::NoError)
        return; // nothing in it to lose
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        m_damaged = true;
        return;
    }
    m_values = doc.object();
}

void LocalSettings::keepDamagedFileAside() const {
    QString aside = m_path + QStringLiteral(".damaged");
    // Finds the first free name: with ".damaged" and ".damaged-2" taken, the file becomes
    // ".damaged-3".
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = m_path + QStringLiteral(".damaged-%1").arg(n);
    if (!QFile::rename(m_path, aside))
        throw SettingWriteError(QStringLiteral("the damaged settings file cannot be kept aside"));
    // Cleared only after the rename worked. If it threw, the flag stays set and the next save
    // tries again instead of overwriting the file.
    m_damaged = false;
    std::fprintf(stderr,
                 "zandole: the settings file could not be read; it is kept as %s and the "
                 "settings start empty\n",
                 qPrintable(QDir::toNativeSeparators(aside)));
}

bool LocalSettings::contains(const QString& key) const {
    std::lock_guard lock(m_mutex);
    ensureLoaded();
    return m_values.contains(key);
}

std::optional<QJsonValue> LocalSettings::typedValue(const QString& key,
                                                    QJsonValue::Type type) const {
    std::lock_guard lock(m_mutex);
    ensureLoaded();
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return std::nullopt;
    if (it->type() != type) {
        // The key only: the value may be a secret.
        if (!m_mistypedLogged.contains(key)) {
            m_mistypedLogged.insert(key);
            qCWarning(lcPlatform,
                      "the setting \"%s\" holds a value of another type and reads as "
                      "not stored",
                      qUtf8Printable(key));
        }
        return std::nullopt;
    }
    return *it;
}

std::optional<bool> LocalSettings::boolValue(const QString& key) const {
    const auto value = typedValue(key, QJsonValue::Bool);
    return value ? std::optional<bool>(value->toBool()) : std::nullopt;
}

std::optional<QString> LocalSettings::textValue(const QString& key) const {
    const auto value = typedValue(key, QJsonValue::String);
    return value ? std::optional<QString>(value->toString()) : std::nullopt;
}

// JSON has one number type, so 3 and 3.5 both read here, while the text "3" counts as absent.
std::optional<double> LocalSettings::numberValue(const QString& key) const {
    const auto value = typedValue(key, QJsonValue::Double);
    return value ? std::optional<double>(value->toDouble()) : std::nullopt;
}

void LocalSettings::setBool(const QString& key, bool value) {
    store(key, QJsonValue(value));
}

void LocalSettings::setText(const QString& key, const QString& value) {
    store(key, QJsonValue(value));
}

void LocalSettings::setNumber(const QString& key, double value) {
    store(key, QJsonValue(value));
}

void LocalSettings::remove(const QString& key) {
    std::lock_guard lock(m_mutex);
    ensureLoaded();
    // Removing an absent key writes nothing, so a damaged file also stays where it is.
    if (!m_values.contains(key))
        return;
    m_values.remove(key);
    save();
}

// Only the flag changes here; the old values and the damage mark are reset by the next access,
// which reads the file.
void LocalSettings::reload() {
    std::lock_guard lock(m_mutex);
    m_loaded = false;
}

void LocalSettings::store(const QString& key, const QJsonValue& value) {
    std::lock_guard lock(m_mutex);
    ensureLoaded();
    m_values.insert(key, value);
    save();
}

void LocalSettings::save() const {
    if (m_damaged)
        keepDamagedFileAside();
    PrivateStorage::MakeFolder(QFileInfo(m_path).absolutePath());
    QSaveFile file(m_path);
    if (!PrivateStorage::OpenForWriting(file))
        throw SettingWriteError(file.errorString());
    file.write(QJsonDocument(m_values).toJson(QJsonDocument::Indented));
    // QSaveFile remembers a failed write, so commit reports it too and leaves the previous file in
    // place.
    if (!file.commit())
        throw SettingWriteError(file.errorString());
}

} // namespace platform
