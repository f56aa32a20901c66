#pragma once

#include "StorageFile.h"
#include "Text.h"

#include <QList>
#include <QString>
#include <atomic>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <variant>

namespace platform {

// A typed custom property: text, boolean or signed 64-bit integer.
using PropertyValue = std::variant<QString, bool, qint64>;

// Named values carried by a media source, kept in the order they were first set.
// Filled before the source is handed to a player, read afterwards from any thread.
class ValueSet {
public:
    void Insert(const QString& key, PropertyValue value);
    bool HasKey(const QString& key) const;
    const PropertyValue* Lookup(const QString& key) const;
    qsizetype Size() const { return m_values.size(); }
    QList<QString> Keys() const;

    // Typed reads: absent when the key is missing or holds another type.
    OptionalText Text(const QString& key) const;
    std::optional<bool> Boolean(const QString& key) const;
    std::optional<qint64> Int64(const QString& key) const;

private:
    QList<std::pair<QString, PropertyValue>> m_values;
};

// Raised when a media source cannot be made; what() is the message shown to the user.
class MediaSourceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a player opens: a stored file or an absolute address. The stream itself is
// opened by the player once the source's item becomes current.
class MediaSource {
public:
    // MediaSourceError when `file` is null or its path is not a full one.
    static std::shared_ptr<MediaSource> CreateFromStorageFile(const StorageFilePtr& file);
    // MediaSourceError when `address` is absent or not an http or https address
    // (WebAddress): no other scheme reaches the player.
    static std::shared_ptr<MediaSource> CreateFromUri(const OptionalText& address);

    ValueSet& CustomProperties() { return m_properties; }
    const ValueSet& CustomProperties() const { return m_properties; }

    // The path or address the player opens.
    const QString& Location() const { return m_location; }
    bool IsFile() const { return m_isFile; }

    // Length in seconds, known once a player has opened the stream.
    std::optional<double> Duration() const;
    void setDuration(std::optional<double> seconds);

    // Opened once a player has opened the stream (its length is then known); Reset
    // releases what was opened, so the next play opens it again. Safe from any thread.
    enum class State { Initial, Opened };
    State CurrentState() const { return Duration() ? State::Opened : State::Initial; }
    void Reset() { setDuration(std::nullopt); }

private:
    MediaSource(QString location, bool isFile);

    QString m_location;
    bool m_isFile;
    ValueSet m_properties;
    std::atomic<double> m_duration{-1.0};
};

using MediaSourcePtr = std::shared_ptr<MediaSource>;

// One entry of a playback list.
class MediaPlaybackItem {
public:
    explicit MediaPlaybackItem(MediaSourcePtr source);

    const MediaSourcePtr& Source() const { return m_source; }

private:
    MediaSourcePtr m_source;
};

using MediaPlaybackItemPtr = std::shared_ptr<MediaPlaybackItem>;

} // namespace platform
