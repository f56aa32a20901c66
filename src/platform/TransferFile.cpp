#include "TransferFile.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// lstat's answer: a regular file, nothing at all, or something else.
enum class Entry { Regular, Absent, Other };

Entry entryAt(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) == 0)
        return S_ISREG(info.st_mode) ? Entry::Regular : Entry::Other;
    return errno == ENOENT ? Entry::Absent : Entry::Other;
}

} // namespace

bool TransferFile::IsInFolder(const QString& path, const QString& folder) {
    const QFileInfo file(path);
    if (!file.isAbsolute() || entryAt(path) == Entry::Other)
        return false;
    // Both sides resolved: a folder in the path may itself be a link.
    const QString parent = QFileInfo(file.absolutePath()).canonicalFilePath();
    QString root = QFileInfo(folder).canonicalFilePath();
    if (parent.isEmpty() || root.isEmpty())
        return false;
    if (parent == root)
        return true;
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    return parent.startsWith(root);
}

int TransferFile::OpenForAppending(const QString& path, mode_t mode, struct stat* info) {
    const int file = ::open(
        QFile::encodeName(path).constData(),
        O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK, mode);
    if (file < 0)
        return -1;
    if (::fstat(file, info) != 0 || !S_ISREG(info->st_mode)) {
        ::close(file);
        return -1;
    }
    // Only there so that a fifo cannot hold the open; writes to the file may block.
    const int flags = ::fcntl(file, F_GETFL);
    if (flags < 0 || ::fcntl(file, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(file);
        return -1;
    }
    return file;
}

void TransferFile::RemoveRegularFile(const QString& path) {
    if (entryAt(path) == Entry::Regular)
        ::unlink(QFile::encodeName(path).constData());
}

} // namespace platform
