#pragma once

#include "platform/CoreDispatcher.h"
#include "platform/Visibility.h"

namespace Zandole {

// The mini player as the player logic sees it; the shell's mini player control
// implements it and registers itself when it is constructed.
class IMiniPlayer {
public:
    virtual ~IMiniPlayer() = default;
    virtual void SetVisibility(platform::Visibility visibility) = 0;
};

// The parts of the shell the player logic reaches before the views exist: the mini
// player instance and the shell's UI dispatcher. The views fill them in.
class ShellSeams {
public:
    // The mini player; null until one is registered.
    static IMiniPlayer* MiniPlayer();
    static void SetMiniPlayer(IMiniPlayer* miniPlayer);

    // Posts `work` through the shell's UI dispatcher (the main thread's while no shell
    // has set its own). Safe from any thread: a shell that is being destroyed clears its
    // dispatcher first, and that waits for a post under way through it.
    static QFuture<void> RunAsync(std::function<void()> work);
    // The shell's dispatcher from now on; null restores the main thread's.
    static void SetDispatcher(platform::CoreDispatcher* dispatcher);
    // Restores the main thread's dispatcher when `dispatcher` is the one set.
    static void ClearDispatcher(const platform::CoreDispatcher* dispatcher);
};

} // namespace Zandole
