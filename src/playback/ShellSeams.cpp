#include "ShellSeams.h"

namespace Zandole {

namespace {
IMiniPlayer* miniPlayer = nullptr;
platform::CoreDispatcher* dispatcher = nullptr;
} // namespace

IMiniPlayer* ShellSeams::MiniPlayer() {
    return miniPlayer;
}

void ShellSeams::SetMiniPlayer(IMiniPlayer* value) {
    miniPlayer = value;
}

platform::CoreDispatcher& ShellSeams::Dispatcher() {
    return dispatcher ? *dispatcher : platform::CoreDispatcher::ForCurrentApplication();
}

void ShellSeams::SetDispatcher(platform::CoreDispatcher* value) {
    dispatcher = value;
}

} // namespace Zandole
