/*
 * Makes the sources a player opens, from a stored file or a web address, and holds the named
 * values and the length that go with them. Both factories check their input and throw
 * MediaSourceError before anything is constructed. The length starts as unknown, is set when the
 * stream has been opened, and decides the state the source reports.
 */
#include "MediaSource.h"

#include "WebAddress.h"

#include <QFileInfo>

namespace platform {

void ValueSet::Insert(const QString& key, PropertyValue value) {
    for (auto& entry : m_values) {
        // A known key keeps its place: inserting a, b and then a again leaves the order a, b.
        if (entry.first == key) {
            entry.second = std::move(value);
            return;
        }
    }
    m_values.append({key, std::move(value)});
}

bool ValueSet::HasKey(const QString& key) const {
    return Lookup(key) != nullptr;
}

// The pointer leads into the list itself, so a later Insert can change the value or leave the
// pointer dangling.
const PropertyValue* ValueSet::Lookup(const QString& key) const {
    for (const auto& entry : m_values)
        if (entry.first == key)
            return &entry.second;
    return nullptr;
}

QList<QString> ValueSet::Keys() const {
    QList<QString> keys;
    keys.reserve(m_values.size());
    for (const auto& entry : m_values)
        keys.append(entry.first);
    return keys;
}

OptionalText ValueSet::Text(const QString& key) const {
    const PropertyValue* value = Lookup(key);
    // The type must match exactly, as nothing is converted: the integer 1 is absent when read as a
    // boolean.
    if (value && std::holds_alternative<QString>(*value))
        return std::get<QString>(*value);
    return std::nullopt;
}

std::optional<bool> ValueSet::Boolean(const QString& key) const {
    const PropertyValue* value = Lookup(key);
    if (value && std::holds_alternative<bool>(*value))
        return std::get<bool>(*value);
    return std::nullopt;
}

std::optional<qint64> ValueSet::Int64(const QString& key) const {
    const PropertyValue* value = Lookup(key);
    if (value && std::holds_alternative<qint64>(*value))
        return std::get<qint64>(*value);
    return std::nullopt;
}

MediaSource::MediaSource(QString location, bool isFile)
    : m_location(std::move(location))
    , m_isFile(isFile) {}

std::shared_ptr<MediaSource> MediaSource::CreateFromStorageFile(const StorageFilePtr& file) {
    if (!file)
        throw MediaSourceError("No media file was given.");
    // A relative path would be read by the player as an address of its own protocols.
    if (!QFileInfo(file->Path()).isAbsolute())
        throw MediaSourceError("The media file has no full path.");
    // make_shared cannot reach the private constructor, hence the plain new.
    return std::shared_ptr<MediaSource>(new MediaSource(file->Path(), true));
}

std::shared_ptr<MediaSource> MediaSource::CreateFromUri(const OptionalText& address) {
    if (!address)
        throw MediaSourceError("No media address was given.");
    const std::optional<QUrl> url = WebAddress::Parse(*address);
    if (!url)
        throw MediaSourceError("The media address is not a web address.");
    // The encoded form: the player gets every blank and stray '%' escaped.
    return std::shared_ptr<MediaSource>(
        new MediaSource(QString::fromLatin1(url->toEncoded()), false));
}

std::optional<double> MediaSource::Duration() const {
    const double seconds = m_duration.load();
    // Negative stands for unknown, while 0 is a known length.
    if (seconds < 0)
        return std::nullopt;
    return seconds;
}

void MediaSource::setDuration(std::optional<double> seconds) {
    // The marker lets one atomic hold both the length and its absence, so readers need no lock.
    m_duration.store(seconds ? *seconds : -1.0);
}

MediaPlaybackItem::MediaPlaybackItem(MediaSourcePtr source)
    : m_source(std::move(source)) {}

} // namespace platform
