#pragma once

#include <QIODevice>
#include <QString>

class QSaveFile;

namespace platform {

// The application's own folders and files (the local and data folders, the settings, the
// transfer registry, the list files, the tile, the artist images) are the user's alone:
// settings.json holds signatures and keys. The downloaded music in the music library is
// not among them; it keeps the user's umask.
class PrivateStorage {
public:
    // Makes the folder `path` and every missing folder above it, each new one 0700;
    // folders already there keep their mode. False when `path` is no folder afterwards.
    static bool MakeFolder(const QString& path);

    // Opens `file` for writing with its new content 0600, so the file it replaces on
    // commit is the user's alone whatever mode the old one had.
    static bool OpenForWriting(QSaveFile& file, QIODevice::OpenMode mode = QIODevice::WriteOnly);
};

} // namespace platform
