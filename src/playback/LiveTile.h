#pragma once

#include <QString>

namespace Zandole::Helpers {

// The live tile that shows the current track over its artwork.
class LiveTile {
public:
    // The tile document: medium and wide bindings, each with the background image
    // `image`, the title and the artist. The three values are XML-escaped.
    static QString Xml(const QString& image, const QString& title, const QString& artist);

    // Hands the tile to the application's tile updater; false, with the tile left as
    // it was, when it could not be shown.
    static bool Show(const QString& image, const QString& title, const QString& artist);

    // Escapes `text` for element content and single-quoted attribute values.
    static QString Escape(const QString& text);
};

} // namespace Zandole::Helpers
