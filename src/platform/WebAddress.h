#pragma once

#include <QString>
#include <QUrl>
#include <optional>

namespace platform {

// Addresses on the web (http and https with a host) as they come in replies and
// records. They are read the way a browser reads a typed address: a blank, '|', '{',
// '}' or a '%' that starts no escape is encoded rather than refused. Any other scheme
// (file:, fd:, a player's own protocols) is not a web address, so that no reply can
// name a local file or one of the process's descriptors.
class WebAddress {
public:
    // The address in `text`; absent when it is not an http or https address.
    static std::optional<QUrl> Parse(const QString& text);
    static bool IsWebAddress(const QUrl& uri);
};

} // namespace platform
