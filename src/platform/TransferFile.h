#pragma once

#include <QString>
#include <sys/stat.h>

namespace platform {

// The file a transfer writes, truncates and, on a cancel, removes. The transfer registry
// names it and is outside input (a damaged or crafted entry may name any path), so a file
// is used only when it is what a transfer's file can be.
class TransferFile {
public:
    // True when `path` lies in `folder` or below it once symbolic links are resolved in
    // both, and is a regular file or nothing: not a symbolic link (wherever it points),
    // a folder, a fifo or a device.
    static bool IsInFolder(const QString& path, const QString& folder);

    // Opens `path` for appending, made with `mode` when absent, and fills `info`; -1
    // unless what was opened is a regular file. A symbolic link is not followed and a
    // fifo does not block the open.
    static int OpenForAppending(const QString& path, mode_t mode, struct stat* info);

    // Removes `path` when it is a regular file; a symbolic link is never followed.
    static void RemoveRegularFile(const QString& path);
};

} // namespace platform
