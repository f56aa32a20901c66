/*
 * Creates folders and files under a folder path and reports failure by throwing StorageError. Both
 * create calls first pass the name through IsPlainName, so the joined path stays directly inside
 * the folder. Files are made by createNewFile, which tells a taken name from other failures; on
 * that answer CreateFile decides whether to try numbered names.
 */
#include "StorageFolder.h"

#include "ApplicationData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace platform {
namespace {

// Makes `path` as a new file; false when something is there already.
bool createNewFile(const QString& path, bool* taken) {
    // NewOnly makes the existence check and the creation one step, so two callers cannot both get
    // the same name. The file closes, empty, when `file` goes out of scope.
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return true;
    *taken = QFileInfo(path).exists() || QFileInfo(path).isSymLink();
    return false;
}

// "name (n).ext" for "name.ext"; a leading dot does not start an extension.
QString numberedVariant(const QString& name, int number) {
    // "a.tar.gz" with 2 gives "a.tar (2).gz"; ".profile" has its last dot at 0 and gives ".profile
    // (2)".
    const qsizetype dot = name.lastIndexOf('.');
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    return QStringLiteral("%1 (%2)%3").arg(stem).arg(number).arg(extension);
}

} // namespace

StorageError::StorageError(const QString& message)
    : std::runtime_error(message.toStdString()) {}

StorageFolder::StorageFolder(QString path)
    : m_path(std::move(path)) {}

bool StorageFolder::IsPlainName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains('/') && !name.contains(QChar(0));
}

StorageFolder StorageFolder::CreateFolder(const QString& name,
                                          CreationCollisionOption option) const {
    if (!IsPlainName(name))
        throw StorageError(QStringLiteral("refused folder name"));
    const QString path = QDir(m_path).filePath(name);
    const QFileInfo info(path);
    if (info.exists()) {
        if (option == CreationCollisionOption::OpenIfExists && info.isDir())
            return StorageFolder(path);
        throw StorageError(QStringLiteral("folder name taken"));
    }
    // mkdir also fails when the folder appeared after the check above; a directory found now is
    // accepted.
    if (!QDir().mkdir(path) && !QFileInfo(path).isDir())
        throw StorageError(QStringLiteral("cannot create folder"));
    return StorageFolder(path);
}

StorageFilePtr StorageFolder::CreateFile(const QString& name,
                                         CreationCollisionOption option) const {
    if (!IsPlainName(name))
        throw StorageError(QStringLiteral("refused file name"));
    const QDir folder(m_path);
    bool taken = false;
    if (createNewFile(folder.filePath(name), &taken))
        return std::make_shared<StorageFile>(folder.filePath(name));
    // OpenIfExists does not open files: a taken name fails here as with FailIfExists.
    if (!taken || option != CreationCollisionOption::GenerateUniqueName)
        throw StorageError(taken ? QStringLiteral("file name taken")
                                 : QStringLiteral("cannot create file"));
    for (int number = 2; number < 10000; ++number) {
        const QString path = folder.filePath(numberedVariant(name, number));
        if (createNewFile(path, &taken))
            return std::make_shared<StorageFile>(path);
        // Numbering on helps just against taken names; no access or no room would fail for each
        // number.
        if (!taken)
            throw StorageError(QStringLiteral("cannot create file"));
    }
    throw StorageError(QStringLiteral("no free file name"));
}

StorageFolder KnownFolders::MusicLibrary() {
    const QString path = ApplicationData::Current().MusicLibrary();
    // mkpath also succeeds when the folder is already there.
    if (!QDir().mkpath(path))
        throw StorageError(QStringLiteral("no music library"));
    return StorageFolder(path);
}

} // namespace platform
