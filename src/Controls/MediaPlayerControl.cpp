#include "MediaPlayerControl.h"

namespace Zandole {

MediaPlayerControl::MediaPlayerControl(QObject* parent) : platform::UIElement(parent) {
    s_root = this;
    setVisibility(platform::Visibility::Collapsed);
    ShellSeams::SetMiniPlayer(this);
}

MediaPlayerControl::~MediaPlayerControl() {
    if (s_root == this)
        s_root = nullptr;
    if (ShellSeams::MiniPlayer() == this)
        ShellSeams::SetMiniPlayer(nullptr);
}

} // namespace Zandole
