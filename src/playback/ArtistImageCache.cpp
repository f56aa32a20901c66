/*
 * Maps an artist's name to a PNG path in a given folder and copies the built-in default image
 * there, replacing an earlier copy only when the new one is complete.
 */
#include "ArtistImageCache.h"

#include "platform/PrivateStorage.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace Zandole::Helpers {

platform::OptionalText ArtistImageCache::FileFor(const QString& folder, const QString& artist) {
    // The name becomes a file name, so "a/b" would point into another folder and a null character
    // would cut the path short; such names give no path.
    if (artist.isEmpty() || artist == QLatin1String(".") || artist == QLatin1String("..") ||
        artist.contains(QLatin1Char('/')) || artist.contains(QChar(u'\0')))
        return std::nullopt;
    return QDir(folder).filePath(artist + QStringLiteral(".png"));
}

QString ArtistImageCache::DefaultImageResource() {
    return QStringLiteral(":/Assets/default.png");
}

bool ArtistImageCache::CopyDefaultImage(const QString& folder) {
    QFile asset(DefaultImageResource());
    if (!platform::PrivateStorage::MakeFolder(folder) || !asset.open(QIODevice::ReadOnly))
        return false;
    QSaveFile copy(QDir(folder).filePath(QStringLiteral("default.png")));
    if (!platform::PrivateStorage::OpenForWriting(copy))
        return false;
    copy.write(asset.readAll());
    return copy.commit();
}

} // namespace Zandole::Helpers
