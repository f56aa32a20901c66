#pragma once

#include "Controls/AudioListElement.h"
#include "Controls/SubListView.h"
#include "platform/Elements.h"
#include "platform/Page.h"
#include "platform/Storyboard.h"
#include "playback/AudioListHelper.h"
#include "playback/PlayerViewModel.h"

#include <QFuture>
#include <QQmlEngine>

namespace Zandole {

// The full player in the shell's content frame: the current track with its artwork,
// timeline and controls, and under the player panel the playlist (the tracks last
// handed to the player, at most 300). The panel is dragged up, or toggled, to uncover
// the playlist; a tap on an entry moves the player to it, and the entries have the row
// actions of the track list control. The page owns no playback logic: it shows the
// shared now-playing state and calls the player commands.
//
// The panel's offset: 0 at rest, L = -(H - 180) fully raised, H being the panel's
// height; a drag that ends above L / 2 goes back to rest, any other raises and pins it.
// Its state is BooleanShow / BooleanSizeChanged: at rest false/false, raising (the
// toggle's show animation runs) true/false, pinned open true/true. Only the pinned
// panel follows size changes.
class PlayerPage : public platform::Page {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(ViewModels::PlayerViewModel* ViewModel READ viewModel CONSTANT)
    Q_PROPERTY(Zandole::SubListView* AudioList READ audioListView CONSTANT)
    Q_PROPERTY(Zandole::MenuFlyoutState* AudioFlyout READ audioFlyout CONSTANT)
    Q_PROPERTY(platform::FrameworkElement* Player_Grid READ playerGrid CONSTANT)
    Q_PROPERTY(platform::Storyboard* SwipePlayerStoryboard READ swipePlayerStoryboard CONSTANT)
    Q_PROPERTY(platform::Storyboard* ShowPlaylistStoryboard READ showPlaylistStoryboard CONSTANT)
    Q_PROPERTY(platform::Storyboard* HidePlaylistStoryboard READ hidePlaylistStoryboard CONSTANT)
    Q_PROPERTY(platform::Storyboard* TrackArtStoryboard READ trackArtStoryboard CONSTANT)
    Q_PROPERTY(platform::DoubleAnimation* PlayerCompactHight READ playerCompactHight CONSTANT)
    Q_PROPERTY(platform::DoubleAnimation* PlayerY READ playerY CONSTANT)
    Q_PROPERTY(platform::TextBlock* TimePosition READ timePosition CONSTANT)
    Q_PROPERTY(platform::ToggleButton* RepeatButton READ repeatButton CONSTANT)
    Q_PROPERTY(platform::ToggleButton* ShuffleButton READ shuffleButton CONSTANT)
    Q_PROPERTY(bool BooleanShow READ booleanShow NOTIFY panelStateChanged)
    Q_PROPERTY(double compactPanelHeight READ compactHeight CONSTANT)

public:
    PlayerPage();
    ~PlayerPage() override;

    QUrl viewSource() const override;

    // Made before everything else, so that the player marks the playing track in this
    // page's list.
    Helpers::AudioListHelper audioList;
    ViewModels::PlayerViewModel ViewModel;

    // The playlist panel is shown.
    bool BooleanShow = false;
    // The panel is pinned open and follows size changes.
    bool BooleanSizeChanged = false;

    SubListView AudioList;
    MenuFlyoutState AudioFlyout;
    platform::FrameworkElement Player_Grid;
    // Moves the panel to PlayerY's target; begun on every drag step.
    platform::Storyboard SwipePlayerStoryboard;
    // Raises the panel to PlayerCompactHight's target over its duration.
    platform::Storyboard ShowPlaylistStoryboard;
    // Moves the panel back to rest.
    platform::Storyboard HidePlaylistStoryboard;
    platform::Storyboard TrackArtStoryboard;
    platform::DoubleAnimation PlayerCompactHight;
    // Its target is the panel's current offset (0 at rest, negative when moved up).
    platform::DoubleAnimation PlayerY;
    platform::TextBlock TimePosition;
    platform::ToggleButton RepeatButton;
    platform::ToggleButton ShuffleButton;

    // The fully raised offset for the panel's current height.
    double RaisedOffset() const;

    // The page's list := the first 300 tracks of the play list; not awaited.
    QFuture<void> GetAudioListSource();

    Q_INVOKABLE void Page_Loaded();
    Q_INVOKABLE void image_ImageOpened();
    // The timeline's thumb is held: the player's timer leaves the slider alone.
    Q_INVOKABLE void ThumbPressed();
    // The thumb is let go at `value` seconds: the player seeks to its whole seconds.
    Q_INVOKABLE void ThumbReleased(double value);
    Q_INVOKABLE void TimeLine_ValueChanged(double value);

    // One drag step on the panel, with the step's vertical translation and the drag's
    // cumulative one (the rule uses the step's).
    Q_INVOKABLE void Player_Grid_ManipulationDelta(double deltaY, double cumulativeY);
    // The drag ended.
    Q_INVOKABLE void Player_Grid_ManipulationCompleted(double cumulativeY);
    Q_INVOKABLE void Player_SizeChanged();
    Q_INVOKABLE void OpenPlayList_Button_Click();
    void ShowPlaylistStoryboard_Completed();

    // Playlist rows; `row` is the view row of the element that raised the event.
    Q_INVOKABLE void AudioList_ItemClick(int row);
    Q_INVOKABLE void AudioDataGrid_RightTapped(int row, double x, double y);
    // Pointer movement over the row.
    Q_INVOKABLE void AudioDataGrid_PointerReleased(int row);
    Q_INVOKABLE void AudioDataGrid_PointerExited(int row);
    // The row's download button; a row of -1 means the list's selected item.
    Q_INVOKABLE void DowloadFlyoutTracks_Click(int row);
    // The row's add button.
    Q_INVOKABLE void AddTrack_Click(int row);
    // The menu's items: the record the menu was opened on, wherever its row is now.
    Q_INVOKABLE void FlyoutDowloadTracks_Click();
    Q_INVOKABLE void FlyoutAddTrack_Click();
    Q_INVOKABLE void SearchByArtist_Click();

    // The panel's buttons.
    Q_INVOKABLE void previosButton_Click();
    Q_INVOKABLE void playButton_Click();
    Q_INVOKABLE void nextButton_Click();
    Q_INVOKABLE void RepeatButton_Click(bool checked);
    Q_INVOKABLE void ShuffleButton_Click(bool checked);
    Q_INVOKABLE void AddButton_Click();
    Q_INVOKABLE void DownloadButton_Click();

    // The panel's offset at rest and fully raised is relative to this much of it staying
    // in view (device-independent pixels).
    static constexpr double compactPanelHeight = 180;
    // The raise animation of the toggle and of a drag's end.
    static constexpr int showDurationMs = 180;

signals:
    // The entry at `index` is to be scrolled into view at the list's leading edge.
    void scrollIntoViewRequested(int index);
    void panelStateChanged();

protected:
    void OnNavigatedTo(const platform::NavigationEventArgs& e) override;
    void OnNavigatedFrom(const platform::NavigationEventArgs& e) override;

private:
    void showPlaylist(int durationMs);
    void hidePlaylist();
    void scrollToPlayingEntry();
    void downloadOrCancel(const AudioTracksPtr& track);
    void setPanelState(bool show, bool sizeChanged);
    bool booleanShow() const { return BooleanShow; }
    static double compactHeight() { return compactPanelHeight; }

    ViewModels::PlayerViewModel* viewModel() { return &ViewModel; }
    SubListView* audioListView() { return &AudioList; }
    MenuFlyoutState* audioFlyout() { return &AudioFlyout; }
    platform::FrameworkElement* playerGrid() { return &Player_Grid; }
    platform::Storyboard* swipePlayerStoryboard() { return &SwipePlayerStoryboard; }
    platform::Storyboard* showPlaylistStoryboard() { return &ShowPlaylistStoryboard; }
    platform::Storyboard* hidePlaylistStoryboard() { return &HidePlaylistStoryboard; }
    platform::Storyboard* trackArtStoryboard() { return &TrackArtStoryboard; }
    platform::DoubleAnimation* playerCompactHight() { return &PlayerCompactHight; }
    platform::DoubleAnimation* playerY() { return &PlayerY; }
    platform::TextBlock* timePosition() { return &TimePosition; }
    platform::ToggleButton* repeatButton() { return &RepeatButton; }
    platform::ToggleButton* shuffleButton() { return &ShuffleButton; }
};

} // namespace Zandole
