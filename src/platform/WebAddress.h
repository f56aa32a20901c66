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
    // Whether `address` lies at `prefix` (a callback or redirect address the program
    // waits for): the same web address's scheme, host and port, its path equal to the
    // prefix's or continuing below it after a '/', and the prefix's query and fragment
    // (when it has them) beginning the address's. A plain text prefix would take
    // "http://127.0.0.10" or "http://127.0.0.1.example.net" for "http://127.0.0.1".
    static bool StartsWith(const QString& address, const QString& prefix);
};

} // namespace platform
