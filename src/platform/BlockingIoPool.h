#pragma once

#include <QThreadPool>

namespace platform {

// The threads for blocking network calls (artist lookups, header probes), kept apart
// from the global pool where list preparation and the list files work: a server that
// does not answer holds these threads only, never the work the pages wait for.
class BlockingIoPool {
public:
    static QThreadPool* Instance();
};

} // namespace platform
