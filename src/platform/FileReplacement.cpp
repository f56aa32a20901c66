/*
 * Writes a file's new contents under a temporary name and renames it into place, and separately
 * flushes a path and its folder from a pool thread. The replacement reports failure as text and
 * removes its temporary file. The flush coalesces requests through two flags under one mutex, held
 * in state that the pool job shares.
 */
#include "FileReplacement.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThreadPool>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

QString errnoText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

bool writeAll(int fd, const QByteArray& bytes) {
    // A write may take only part of the bytes: if 4 of 10 go through, the next call starts at
    // offset 4 with 6 left.
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t written =
            ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

} // namespace

std::optional<QString> ReplaceFile(const QString& path, const QByteArray& bytes) {
    const QByteArray target = QFile::encodeName(path);
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 1; fd < 0; ++attempt) {
        temporary =
            target + ".new-" + QByteArray::number(QRandomGenerator::global()->generate(), 16);
        // The file is the user's alone from its first byte; a name taken by another
        // writer's file is drawn again.
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    S_IRUSR | S_IWUSR);
        // Only a name collision is retried, and the eighth one in a row is returned as the error.
        if (fd < 0 && (errno != EEXIST || attempt == 8))
            return errnoText(errno);
    }
    const bool written = writeAll(fd, bytes);
    // Saved before close, which can overwrite errno.
    const int writeError = errno;
    if (::close(fd) != 0 || !written) {
        const int error = written ? errno : writeError;
        ::unlink(temporary.constData());
        return errnoText(error);
    }
    if (::rename(temporary.constData(), target.constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return errnoText(error);
    }
    return std::nullopt;
}

DiskSync::DiskSync(QString path)
    : m_path(std::move(path)) {}

void DiskSync::request() {
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->running) {
            m_state->again = true;
            return;
        }
        m_state->running = true;
    }
    // The job holds its own copy of the path and a share of the state, so it can outlive this
    // object.
    QThreadPool::globalInstance()->start([path = m_path, state = m_state] {
        while (true) {
            for (const QString& name : {path, QFileInfo(path).absolutePath()}) {
                const int fd = ::open(QFile::encodeName(name).constData(), O_RDONLY | O_CLOEXEC);
                if (fd >= 0) {
                    ::fsync(fd);
                    ::close(fd);
                }
            }
            std::lock_guard lock(state->mutex);
            // Checked and cleared under the lock that request takes, so a request either sets the
            // flag in time for another round or finds running false and starts a new job.
            if (!state->again) {
                state->running = false;
                return;
            }
            state->again = false;
        }
    });
}

} // namespace platform
