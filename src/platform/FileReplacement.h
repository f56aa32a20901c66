#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <mutex>
#include <optional>

namespace platform {

// Replaces the file at `path` with `bytes` atomically: a new file beside it, readable and
// writable by the user alone (these are the program's own files), renamed over it, so a reader (also the next run after a kill) sees
// the old contents or the new ones whole. It does not wait for the disk: a sync waits for
// every write the machine has pending, which a busy disk keeps for up to seconds; the
// caller puts the file on the disk with a DiskSync, where the wait holds nobody up.
// Returns the error's text when the file could not be replaced (it is then as it was).
std::optional<QString> ReplaceFile(const QString& path, const QByteArray& bytes);

// Puts a file and its entry in its folder on the disk (so that a power cut keeps them
// too) from the global thread pool, one sync at a time: requests made while one runs
// are covered by one more after it. A file that is gone by then is no error.
class DiskSync {
public:
    explicit DiskSync(QString path);
    void request();

private:
    struct State {
        std::mutex mutex;
        bool running = false;
        bool again = false;
    };
    QString m_path;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace platform
