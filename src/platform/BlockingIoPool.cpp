#include "BlockingIoPool.h"

namespace platform {

QThreadPool* BlockingIoPool::Instance() {
    static QThreadPool* pool = [] {
        // The calls wait on the network, not on the processor: more than the cores.
        auto* made = new QThreadPool;
        made->setObjectName(QStringLiteral("blocking I/O"));
        made->setMaxThreadCount(8);
        return made;
    }();
    return pool;
}

} // namespace platform
