/*
 * Keeps the application's tile as a single XML file that Update replaces and Clear deletes. The
 * text is checked before the disk is touched, and tileMutex keeps replacements and removals in
 * this process from overlapping.
 */
#include "TileUpdateManager.h"

#include "PrivateStorage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <mutex>

namespace platform {
namespace {

std::mutex tileMutex;

bool isWellFormed(const QString& xml) {
    QXmlStreamReader reader(xml);
    bool hasRoot = false;
    // atEnd also turns true on an error, so broken XML ends the loop and hasError rejects it
    // afterwards. Empty text yields no root element and is refused too.
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement)
            hasRoot = true;
    }
    return hasRoot && !reader.hasError();
}

} // namespace

QString TileUpdater::FilePath() {
    const QString fromEnvironment = qEnvironmentVariable("ZANDOLE_TILE_FILE");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/zandole/tile.xml");
}

bool TileUpdater::Update(const QString& xml) {
    if (!isWellFormed(xml))
        return false;
    const QString path = FilePath();
    std::lock_guard lock(tileMutex);
    if (!PrivateStorage::MakeFolder(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    if (!PrivateStorage::OpenForWriting(file))
        return false;
    // QSaveFile remembers a failed write: commit then returns false and the old tile stays.
    file.write(xml.toUtf8());
    return file.commit();
}

void TileUpdater::Clear() {
    std::lock_guard lock(tileMutex);
    QFile::remove(FilePath());
}

TileUpdater& TileUpdateManager::CreateTileUpdaterForApplication() {
    static TileUpdater updater;
    return updater;
}

} // namespace platform
