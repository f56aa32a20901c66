#include "WebAddress.h"

namespace platform {

std::optional<QUrl> WebAddress::Parse(const QString& text) {
    const QUrl uri(text, QUrl::TolerantMode);
    if (!IsWebAddress(uri))
        return std::nullopt;
    return uri;
}

bool WebAddress::IsWebAddress(const QUrl& uri) {
    const QString scheme = uri.scheme().toLower();
    return uri.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !uri.host().isEmpty();
}

} // namespace platform
