#pragma once

#include <QString>
#include <memory>

namespace platform {

// A file in the user's storage, known by its full path.
class StorageFile {
public:
    explicit StorageFile(QString path);

    const QString& Path() const { return m_path; }
    QString Name() const;
    // Current size in bytes; 0 when the file is gone.
    qint64 Size() const;
    bool Exists() const;

private:
    QString m_path;
};

using StorageFilePtr = std::shared_ptr<StorageFile>;

} // namespace platform
