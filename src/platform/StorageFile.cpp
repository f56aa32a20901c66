/*
 * Keeps just a path; size and existence are looked up on disk at each call, so outside changes
 * show at once.
 */
#include "StorageFile.h"

#include <QFileInfo>

namespace platform {

StorageFile::StorageFile(QString path)
    : m_path(std::move(path)) {}

QString StorageFile::Name() const {
    return QFileInfo(m_path).fileName();
}

qint64 StorageFile::Size() const {
    const QFileInfo info(m_path);
    return info.exists() ? info.size() : 0;
}

bool StorageFile::Exists() const {
    return QFileInfo::exists(m_path);
}

} // namespace platform
