#include "LiveTile.h"

#include "platform/TileUpdateManager.h"

namespace Zandole::Helpers {

QString LiveTile::Escape(const QString& text) {
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            escaped += QLatin1String("&amp;");
            break;
        case u'<':
            escaped += QLatin1String("&lt;");
            break;
        case u'>':
            escaped += QLatin1String("&gt;");
            break;
        case u'"':
            escaped += QLatin1String("&quot;");
            break;
        case u'\'':
            escaped += QLatin1String("&apos;");
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

QString LiveTile::Xml(const QString& image, const QString& title, const QString& artist) {
    const QString binding = QStringLiteral("<binding template='%1'>"
                                           "<image src='%2' placement='background'/>"
                                           "<text hint-style='base'>%3</text>"
                                           "<text hint-style='captionSubtle'>%4</text>"
                                           "</binding>");
    const QString src = Escape(image);
    const QString text = Escape(title);
    const QString subtitle = Escape(artist);
    return QStringLiteral("<tile><visual branding='nameAndLogo'>") +
           binding.arg(QStringLiteral("TileMedium"), src, text, subtitle) +
           binding.arg(QStringLiteral("TileWide"), src, text, subtitle) +
           QStringLiteral("</visual></tile>");
}

bool LiveTile::Show(const QString& image, const QString& title, const QString& artist) {
    return platform::TileUpdateManager::CreateTileUpdaterForApplication().Update(
        Xml(image, title, artist));
}

} // namespace Zandole::Helpers
