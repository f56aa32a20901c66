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

    // The shell's UI dispatcher; the main thread's dispatcher until the shell sets its own.
    static platform::CoreDispatcher& Dispatcher();
    static void SetDispatcher(platform::CoreDispatcher* dispatcher);
};

} // namespace Zandole
