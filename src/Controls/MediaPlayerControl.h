#pragma once

#include "platform/Elements.h"
#include "platform/Storyboard.h"
#include "playback/PlayerViewModel.h"
#include "playback/ShellSeams.h"

#include <QQmlEngine>

namespace Zandole {

// The mini player under the shell's content frame: the current track's title, artist
// and artwork, the timeline with the position text, and the player controls. It owns
// no playback logic: it shows the shared now-playing state (ViewModel.track) and calls
// the player commands of PlayerViewModel. The shell makes the one instance; it stays
// hidden until a playlist starts.
class MediaPlayerControl : public platform::UIElement, public IMiniPlayer {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(ViewModels::PlayerViewModel* ViewModel READ viewModel CONSTANT)
    Q_PROPERTY(platform::Storyboard* TrackArtStoryboard READ trackArtStoryboard CONSTANT)
    Q_PROPERTY(platform::TextBlock* TimePosition READ timePosition CONSTANT)
    Q_PROPERTY(platform::ToggleButton* ShuffleButton READ shuffleButton CONSTANT)

public:
    explicit MediaPlayerControl(QObject* parent = nullptr);
    ~MediaPlayerControl() override;

    // The instance made last; null once it is gone.
    static MediaPlayerControl* rootFrame() { return s_root; }

    ViewModels::PlayerViewModel ViewModel;
    // The artwork fade-in, begun when a new picture has opened.
    platform::Storyboard TrackArtStoryboard;
    // The position text beside the timeline.
    platform::TextBlock TimePosition;
    platform::ToggleButton ShuffleButton;

    void SetVisibility(platform::Visibility visibility) override { setVisibility(visibility); }

    // The timeline's thumb is held: the player's timer leaves the slider alone.
    Q_INVOKABLE void ThumbPressed();
    // The thumb is let go at `value` seconds: the player seeks to its whole seconds.
    Q_INVOKABLE void ThumbReleased(double value);
    Q_INVOKABLE void TimeLine_ValueChanged(double value);
    Q_INVOKABLE void image_ImageOpened();
    // Opens the player page: last menu entry, header, content frame.
    Q_INVOKABLE void NowPlaying_Click();
    Q_INVOKABLE void previosButton_Click();
    Q_INVOKABLE void playButton_Click();
    Q_INVOKABLE void nextButton_Click();
    // The shuffle toggle was switched to `checked`.
    Q_INVOKABLE void ShuffleButton_Click(bool checked);

    static inline const QString nowPlayingTitle = QStringLiteral("Сейчас играет");

private:
    ViewModels::PlayerViewModel* viewModel() { return &ViewModel; }
    platform::Storyboard* trackArtStoryboard() { return &TrackArtStoryboard; }
    platform::TextBlock* timePosition() { return &TimePosition; }
    platform::ToggleButton* shuffleButton() { return &ShuffleButton; }
    static inline MediaPlayerControl* s_root = nullptr;
};

} // namespace Zandole
