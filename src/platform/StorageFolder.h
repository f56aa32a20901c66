#pragma once

#include "StorageFile.h"

#include <QString>
#include <stdexcept>

namespace platform {

// A failure of a storage call: a refused name, a missing parent, no room, no access.
class StorageError : public std::runtime_error {
public:
    explicit StorageError(const QString& message);
};

// What a create call does when the name is taken.
enum class CreationCollisionOption {
    // Picks a free variant of the name: "name (2).ext", "name (3).ext", ... (files only)
    GenerateUniqueName,
    // Fails.
    FailIfExists,
    // Opens what is there (folders only).
    OpenIfExists,
};

// A folder in the user's storage, known by its full path.
class StorageFolder {
public:
    explicit StorageFolder(QString path);

    const QString& Path() const { return m_path; }

    // The sub-folder `name`, made when it is missing; one that is there already is opened
    // with OpenIfExists. Throws StorageError when it cannot be made or opened.
    StorageFolder CreateFolder(const QString& name, CreationCollisionOption option) const;

    // Creates the new, empty file `name` in this folder, never touching a file that is
    // already there; throws StorageError when the name is refused or nothing can be
    // created. A name is one path component: not empty, not "." or "..", no '/' or NUL.
    StorageFilePtr CreateFile(const QString& name, CreationCollisionOption option) const;

    // True when `name` can name an entry of a folder without leaving it.
    static bool IsPlainName(const QString& name);

private:
    QString m_path;
};

// The user's well-known folders.
class KnownFolders {
public:
    // The current user's music library (made when it does not exist yet).
    static StorageFolder MusicLibrary();
};

} // namespace platform
