#pragma once

#include <QJsonObject>
#include <QSet>
#include <QString>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace platform {

// Raised when the settings file cannot be written.
class SettingWriteError : public std::runtime_error {
public:
    explicit SettingWriteError(const QString& message);
};

// The per-user local settings container: typed values (bool, text, number kept
// apart) in a JSON file, replaced atomically on every change. A read never writes.
// A file that cannot be read as settings reads as empty, and before the first write
// replaces it, it is kept aside under a new name next to it (said once on stderr), so
// that nothing it held is lost.
class LocalSettings {
public:
    explicit LocalSettings(QString filePath);

    const QString& filePath() const { return m_path; }

    bool contains(const QString& key) const;

    // Absent when the key is not stored, and when it holds a value of another type:
    // the file is outside input, and a value that a hand or another program put there
    // must not stop every reader. That is logged, once per key and reading of the file.
    std::optional<bool> boolValue(const QString& key) const;
    std::optional<QString> textValue(const QString& key) const;
    std::optional<double> numberValue(const QString& key) const;

    void setBool(const QString& key, bool value);
    void setText(const QString& key, const QString& value);
    void setNumber(const QString& key, double value);
    void remove(const QString& key);

    // Drops the in-memory copy so the next access reads the file again.
    void reload();

private:
    void ensureLoaded() const;
    // The stored value of `key`, absent when it is not of `type`.
    std::optional<QJsonValue> typedValue(const QString& key, QJsonValue::Type type) const;
    void store(const QString& key, const QJsonValue& value);
    void save() const;
    // Renames a damaged file out of the way; SettingWriteError when it cannot be.
    void keepDamagedFileAside() const;

    QString m_path;
    mutable std::mutex m_mutex;
    mutable bool m_loaded = false;
    mutable bool m_damaged = false;
    mutable QJsonObject m_values;
    // The keys whose value of another type has been logged since the file was read.
    mutable QSet<QString> m_mistypedLogged;
};

} // namespace platform
