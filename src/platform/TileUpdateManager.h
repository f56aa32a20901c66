#pragma once

#include <QString>

namespace platform {

// The application's live tile. Linux has no tile surface, so the tile is the file of
// its last XML: each update replaces it, a clear removes it. The file lives in the XDG
// cache dir ("zandole/tile.xml"); ZANDOLE_TILE_FILE points it elsewhere.
class TileUpdater {
public:
    // Shows `xml`; false, with the tile left as it was, when `xml` is not a
    // well-formed document or cannot be written.
    bool Update(const QString& xml);
    // Takes the tile down.
    void Clear();

    // Where the tile is kept (read from the environment on every call).
    static QString FilePath();
};

class TileUpdateManager {
public:
    // The updater of the application's own tile.
    static TileUpdater& CreateTileUpdaterForApplication();
};

} // namespace platform
