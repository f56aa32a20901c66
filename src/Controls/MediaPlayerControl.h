#pragma once

#include "platform/Elements.h"
#include "playback/PlayerViewModel.h"
#include "playback/ShellSeams.h"

#include <QQmlEngine>

namespace Zandole {

// The mini player under the shell's content frame: the current track, its timeline and
// the player controls. The shell makes the one instance; it stays hidden until a
// playlist starts.
class MediaPlayerControl : public platform::UIElement, public IMiniPlayer {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(ViewModels::PlayerViewModel* ViewModel READ viewModel CONSTANT)

public:
    explicit MediaPlayerControl(QObject* parent = nullptr);
    ~MediaPlayerControl() override;

    // The instance made last; null once it is gone.
    static MediaPlayerControl* rootFrame() { return s_root; }

    ViewModels::PlayerViewModel ViewModel;

    void SetVisibility(platform::Visibility visibility) override { setVisibility(visibility); }

private:
    ViewModels::PlayerViewModel* viewModel() { return &ViewModel; }
    static inline MediaPlayerControl* s_root = nullptr;
};

} // namespace Zandole
