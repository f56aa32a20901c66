/*
 * Parses and compares web addresses held as text. Parsing and prefix comparison both go through
 * the same check, so text that is not http or https with a host gives an absent address or a false
 * comparison, not an error.
 */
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

bool WebAddress::StartsWith(const QString& address, const QString& prefix) {
    const QUrl at(address, QUrl::TolerantMode);
    const QUrl base(prefix, QUrl::TolerantMode);
    if (!IsWebAddress(at) || !IsWebAddress(base))
        return false;
    const int defaultPort = at.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
    if (at.scheme().compare(base.scheme(), Qt::CaseInsensitive) != 0 || at.host() != base.host() ||
        at.port(defaultPort) != base.port(defaultPort))
        return false;
    const QString path = at.path(QUrl::FullyEncoded);
    const QString basePath = base.path(QUrl::FullyEncoded);
    // With base path "/cb", the paths "/cb" and "/cb/x" pass and "/cbx" does not. A base already
    // ending in '/' gets no second one.
    const bool below = path == basePath || basePath.isEmpty() ||
                       path.startsWith(basePath.endsWith(QLatin1Char('/')) ? basePath : basePath + QLatin1Char('/'));
    if (!below)
        return false;
    if (base.hasQuery() && (path != basePath || !at.query(QUrl::FullyEncoded).startsWith(base.query(QUrl::FullyEncoded))))
        return false;
    // A fragment comes after the whole query, so here the queries must be equal, not just begin
    // alike.
    if (base.hasFragment() && (at.query(QUrl::FullyEncoded) != base.query(QUrl::FullyEncoded) ||
                               !at.fragment(QUrl::FullyEncoded).startsWith(base.fragment(QUrl::FullyEncoded))))
        return false;
    return true;
}

} // namespace platform
