#include "ShellSeams.h"

#include <mutex>

namespace Zandole {

namespace {
IMiniPlayer* miniPlayer = nullptr;
// Set and cleared on the UI thread, read by the media threads: a post holds the lock
// while it goes through the dispatcher, so the shell's destruction (which clears it
// first) never leaves a post half-way through a dispatcher that is gone.
std::mutex dispatcherMutex;
platform::CoreDispatcher* dispatcher = nullptr;
} // namespace

IMiniPlayer* ShellSeams::MiniPlayer() {
    return miniPlayer;
}

void ShellSeams::SetMiniPlayer(IMiniPlayer* value) {
    miniPlayer = value;
}

QFuture<void> ShellSeams::RunAsync(std::function<void()> work) {
    std::lock_guard lock(dispatcherMutex);
    platform::CoreDispatcher& target = dispatcher ? *dispatcher : platform::CoreDispatcher::ForCurrentApplication();
    return target.RunAsync(platform::CoreDispatcherPriority::Normal, std::move(work));
}

void ShellSeams::SetDispatcher(platform::CoreDispatcher* value) {
    std::lock_guard lock(dispatcherMutex);
    dispatcher = value;
}

void ShellSeams::ClearDispatcher(const platform::CoreDispatcher* value) {
    std::lock_guard lock(dispatcherMutex);
    if (dispatcher == value)
        dispatcher = nullptr;
}

} // namespace Zandole
