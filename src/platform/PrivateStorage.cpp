#include "PrivateStorage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <sys/stat.h>

namespace platform {

bool PrivateStorage::MakeFolder(const QString& path) {
    if (path.isEmpty())
        return false;
    const QString folder = QDir::cleanPath(QDir(path).absolutePath());
    if (QFileInfo(folder).isDir())
        return true;
    const QString parent = QFileInfo(folder).path();
    if (parent != folder && !MakeFolder(parent))
        return false;
    if (::mkdir(QFile::encodeName(folder).constData(), S_IRWXU) == 0)
        return true;
    return errno == EEXIST && QFileInfo(folder).isDir();
}

bool PrivateStorage::OpenForWriting(QSaveFile& file, QIODevice::OpenMode mode) {
    if (!file.open(mode))
        return false;
    // The content goes to a new file that replaces the old one on commit; it takes the
    // old file's mode unless told otherwise.
    if (::fchmod(file.handle(), S_IRUSR | S_IWUSR) == 0)
        return true;
    file.cancelWriting();
    return false;
}

} // namespace platform
