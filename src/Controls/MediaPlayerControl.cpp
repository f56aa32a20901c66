/*
 * Turns the mini player's input into calls on the player, the player view-model and the shell, and
 * keeps the position text in step with the timeline. A flag shared through MediaPlayerHelper is up
 * from the press of the thumb to its release. The control registers itself on construction and
 * withdraws on destruction.
 */
#include "MediaPlayerControl.h"

#include "Pages/OtherPages/MainPage.h"
#include "Pages/PlayerPage.h"
#include "converters/ValueConverters.h"
#include "playback/MediaPlayerHelper.h"

#include <cmath>

namespace Zandole {

using Helpers::MediaPlayerHelper;

MediaPlayerControl::MediaPlayerControl(QObject* parent) : platform::UIElement(parent), TrackArtStoryboard(500) {
    s_root = this;
    setVisibility(platform::Visibility::Collapsed);
    ShellSeams::SetMiniPlayer(this);
    TimePosition.setText(timeText(0));
}

MediaPlayerControl::~MediaPlayerControl() {
    // If a newer instance has registered since, its entries stay; clearing them here would unhook
    // a live control.
    if (s_root == this)
        s_root = nullptr;
    if (ShellSeams::MiniPlayer() == this)
        ShellSeams::SetMiniPlayer(nullptr);
}

void MediaPlayerControl::ThumbPressed() { MediaPlayerHelper::timelineFocusFlag = true; }

void MediaPlayerControl::ThumbReleased(double value) {
    // The seek comes before the flag falls, so that the timer resumes from the new position. A
    // release at 83.9 seeks to 83.
    MediaPlayerHelper::player().setPosition(std::trunc(value));
    MediaPlayerHelper::timelineFocusFlag = false;
}

void MediaPlayerControl::TimeLine_ValueChanged(double value) { TimePosition.setText(timeText(value)); }

void MediaPlayerControl::image_ImageOpened() {
    if (MediaPlayerControl* root = rootFrame())
        root->TrackArtStoryboard.Begin();
}

void MediaPlayerControl::NowPlaying_Click() {
    MainPage* shell = MainPage::rootMainPage();
    if (!shell)
        return;
    // The cast precedes the subtraction: six entries give index 5, an empty list -1.
    shell->SplitViewTopList.setSelectedIndex(static_cast<int>(shell->splitItemsTopList.size()) - 1);
    shell->TitlePage.setText(nowPlayingTitle.toUpper());
    shell->ContentFrame.Navigate<PlayerPage>();
}

void MediaPlayerControl::previosButton_Click() { ViewModels::PlayerViewModel::previosButton_Click(this, nullptr); }
void MediaPlayerControl::playButton_Click() { ViewModels::PlayerViewModel::playButton_Click(this, nullptr); }
void MediaPlayerControl::nextButton_Click() { ViewModels::PlayerViewModel::nextButton_Click(this, nullptr); }

void MediaPlayerControl::ShuffleButton_Click(bool checked) {
    // The command is handed the button and not `checked`, so the button must hold the new state
    // first.
    ShuffleButton.setIsChecked(checked);
    ViewModels::PlayerViewModel::ShuffleButton_Click(&ShuffleButton, nullptr);
}

} // namespace Zandole
