/*
 * Builds the tile's XML and passes it to the platform's tile updater. Show calls Xml, which
 * escapes its three texts once and fills the same binding for both sizes.
 */
#include "LiveTile.h"

#include "platform/TileUpdateManager.h"

namespace Zandole::Helpers {

// The apostrophe is replaced after toHtmlEscaped, or the ampersand of its entity would be escaped
// again.
QString LiveTile::Escape(const QString& text) {
    // Qt escapes '&', '<', '>' and '"'; the attributes are single-quoted, so the apostrophe too.
    return text.toHtmlEscaped().replace(QLatin1Char('\''), QLatin1String("&apos;"));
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
    // This form of arg fills the placeholders in one pass, so a title containing "%1" is not taken
    // for a placeholder.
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
