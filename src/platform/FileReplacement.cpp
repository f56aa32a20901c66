#include "FileReplacement.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThreadPool>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace platform {

std::optional<QString> ReplaceFile(const QString& path, const QByteArray& bytes) {
    QFile temporary;
    for (int attempt = 1; !temporary.isOpen(); ++attempt) {
        temporary.setFileName(path + QStringLiteral(".new-%1").arg(QRandomGenerator::global()->generate(), 8, 16,
                                                                    QLatin1Char('0')));
        // A name taken by another writer's file is drawn again.
        if (!temporary.open(QIODevice::WriteOnly | QIODevice::NewOnly) &&
            (attempt == 8 || !QFileInfo::exists(temporary.fileName())))
            return temporary.errorString();
    }
    const auto fail = [&temporary](const QString& message) {
        temporary.remove();
        return message;
    };
    const QFileInfo existing(path);
    if (existing.exists() && !temporary.setPermissions(existing.permissions()))
        return fail(temporary.errorString());
    if (temporary.write(bytes) != bytes.size() || !temporary.flush())
        return fail(temporary.errorString());
    temporary.close();
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(temporary.fileName()).constData(), QFile::encodeName(path).constData(),
                            error);
    if (error)
        return fail(QString::fromStdString(error.message()));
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
            if (!state->again) {
                state->running = false;
                return;
            }
            state->again = false;
        }
    });
}

} // namespace platform
