/*
 * Drives the full player page: a panel that is raised over or lowered from the playlist, the
 * timeline, and the commands on the tracks. On arrival it hides the mini player and copies the
 * shared playlist into its own rows; on leaving it brings the mini player back if something is
 * loaded. Dragging and the playlist button both end in showPlaylist or hidePlaylist, which start
 * the animations and keep the drag target PlayerY in step with them. Two flags, changed together
 * in setPanelState, record whether the panel is shown and whether it is pinned against size
 * changes. Player commands are handed on to the shared player view-model.
 */
#include "PlayerPage.h"

#include "Controls/MediaPlayerControl.h"
#include "Pages/OtherPages/MainPage.h"
#include "converters/ValueConverters.h"
#include "playback/DownloadTrackHelper.h"
#include "playback/MediaPlayerHelper.h"
#include "service/Constants.h"
#include "service/Lists.h"

#include <cmath>

namespace Zandole {

using Helpers::DownloadTrackHelper;
using Helpers::MediaPlayerHelper;
using Strings::PlayerKeys;
using SDK::Data::AudioTrackList;

namespace {

// The play list shows at most as many tracks as the player takes.
constexpr qsizetype playListWindow = 300;
// The drag follows the pointer with a short glide.
constexpr int swipeDurationMs = 60;
constexpr int hideDurationMs = 180;
constexpr int artFadeMs = 500;

bool playerClosed() {
    return MediaPlayerHelper::CurrentState() == platform::MediaPlayerState::Closed;
}

} // namespace

PlayerPage::PlayerPage()
    : SwipePlayerStoryboard(swipeDurationMs), ShowPlaylistStoryboard(showDurationMs),
      HidePlaylistStoryboard(hideDurationMs), TrackArtStoryboard(artFadeMs) {
    // The view is bound to the page's own collection once; later loads change that collection's
    // contents rather than the binding.
    AudioList.setItemsSource(&audioList.AudioTracks());
    connect(this, &platform::Page::Loaded, this, &PlayerPage::Page_Loaded);
    connect(&ShowPlaylistStoryboard, &platform::Storyboard::Completed, this,
            &PlayerPage::ShowPlaylistStoryboard_Completed);
    PlayerCompactHight.setDuration(showDurationMs);
    TimePosition.setText(timeText(0));
}

PlayerPage::~PlayerPage() = default;

QUrl PlayerPage::viewSource() const { return QUrl(QStringLiteral("qrc:/qt/qml/Zandole/Pages/PlayerPage.qml")); }

// --- Arrival and leaving ---

void PlayerPage::OnNavigatedTo(const platform::NavigationEventArgs&) {
    // 6 is the position of this page's entry in the shell's menu and has to follow any change of
    // order there.
    if (MainPage* shell = MainPage::rootMainPage())
        shell->ViewModel.GetSelected(6, QStringLiteral("СЕЙЧАС ИГРАЕТ"));
    if (MediaPlayerControl* player = MediaPlayerControl::rootFrame())
        player->setVisibility(platform::Visibility::Collapsed);
    GetAudioListSource();
}

// With a closed player the mini player stays collapsed, since there is nothing for it to control.
void PlayerPage::OnNavigatedFrom(const platform::NavigationEventArgs&) {
    if (!playerClosed())
        if (MediaPlayerControl* player = MediaPlayerControl::rootFrame())
            player->setVisibility(platform::Visibility::Visible);
}

QFuture<void> PlayerPage::GetAudioListSource() {
    // Works on a snapshot, so later changes to the shared playlist do not alter the rows being
    // prepared.
    const AudioTrackList playList = Data::Lists::PlayList().snapshot();
    if (playList.isEmpty()) {
        audioList.AudioTracks().clear();
        return QtFuture::makeReadyFuture();
    }
    // The length passed to first must not exceed the list's size, hence the minimum: 450 tracks
    // give the first 300, and 120 give all 120.
    return audioList.PreparationTrackList(playList.first(std::min(playList.size(), playListWindow)), false);
}

// --- Artwork and timeline ---

void PlayerPage::Page_Loaded() { TrackArtStoryboard.Begin(); }

// Each newly opened picture starts the same fade as the page's loading does.
void PlayerPage::image_ImageOpened() { Page_Loaded(); }

// The shared flag marks the timeline as held by the user until ThumbReleased lowers it.
void PlayerPage::ThumbPressed() { MediaPlayerHelper::timelineFocusFlag = true; }

void PlayerPage::ThumbReleased(double value) {
    // The position is set before the flag is lowered, so the hold ends only once the new position
    // has been handed over. The fraction is cut off, not rounded: 83.7 becomes 83.
    MediaPlayerHelper::player().setPosition(std::trunc(value));
    MediaPlayerHelper::timelineFocusFlag = false;
}

void PlayerPage::TimeLine_ValueChanged(double value) { TimePosition.setText(timeText(value)); }

// --- The panel ---

double PlayerPage::RaisedOffset() const { return -(Player_Grid.ActualHeight() - compactPanelHeight); }

// Offsets are negative upwards: 0 is the resting panel and RaisedOffset the highest point. Each
// step is added to the animation's target, not to the position reached so far, so the short glide
// loses none of the movement.
void PlayerPage::Player_Grid_ManipulationDelta(double deltaY, double) {
    if (playerClosed())
        return;
    // With a panel height of 700 and a compact height of 100, the limit is -600. A target of -590
    // and a step of -30 would give -620 and is held at -600.
    const double l = RaisedOffset();
    const std::optional<double> t = PlayerY.To();
    const double d = deltaY;
    // A target without a value compares false: the step moves nothing.
    if (t && *t > l && d < 0) {
        // An upward drag uncovers the list, so the playing entry is brought into view along with
        // it.
        scrollToPlayingEntry();
        PlayerY.setTo(*t + d < l ? l : *t + d);
    } else if (t && *t < 0 && d > 0) {
        // The lower end is held at rest: a target of -10 and a step of 25 would give 15 and
        // becomes 0.
        PlayerY.setTo(*t + d < 0 ? *t + d : 0);
    }
    SwipePlayerStoryboard.Begin();
}

void PlayerPage::Player_Grid_ManipulationCompleted(double) {
    const double l = RaisedOffset();
    const std::optional<double> t = PlayerY.To();
    // Half of the way decides. With a limit of -600, letting go at -200 lowers the panel, while
    // -300 or -450 raises it fully.
    if (t && *t > l * 0.5) {
        hidePlaylist();
        setPanelState(false, false);
        return;
    }
    showPlaylist(showDurationMs);
    // After a drag the panel counts as pinned at once, without waiting for the animation to
    // complete.
    setPanelState(true, true);
}

void PlayerPage::OpenPlayList_Button_Click() {
    // Raises only a lowered panel that has tracks to show; with an empty list the button goes to
    // the lowering branch.
    if (!BooleanShow && AudioList.count() > 0) {
        showPlaylist(showDurationMs);
        scrollToPlayingEntry();
        // The pinned flag is passed on unchanged, so a size change during the raise does not cut
        // the animation short. The completion handler sets it.
        setPanelState(true, BooleanSizeChanged);
        return;
    }
    hidePlaylist();
    setPanelState(false, false);
}

// Keeps the shown flag and pins the panel, so that from now on Player_SizeChanged follows the
// height.
void PlayerPage::ShowPlaylistStoryboard_Completed() { setPanelState(BooleanShow, true); }

void PlayerPage::Player_SizeChanged() {
    if (!BooleanSizeChanged)
        return;
    // Re-pinned at once; PlayerY keeps its target until the next drag or toggle.
    PlayerCompactHight.setDuration(0);
    // The raised offset depends on the height: with a compact height of 100, growing from 700 to
    // 800 moves it from -600 to -700.
    PlayerCompactHight.setTo(RaisedOffset());
    ShowPlaylistStoryboard.setDuration(0);
    ShowPlaylistStoryboard.Begin();
}

void PlayerPage::showPlaylist(int durationMs) {
    PlayerCompactHight.setDuration(durationMs);
    PlayerCompactHight.setTo(RaisedOffset());
    ShowPlaylistStoryboard.setDuration(durationMs);
    ShowPlaylistStoryboard.Begin();
    // The next drag starts from PlayerY's target, so it has to match where this animation ends.
    PlayerY.setTo(PlayerCompactHight.To());
}

void PlayerPage::hidePlaylist() {
    // A raise still under way must not complete into the pinned state once the panel
    // is going back to rest.
    ShowPlaylistStoryboard.Stop();
    HidePlaylistStoryboard.Begin();
    // The counterpart of showPlaylist: without it the next drag would start from the raised
    // offset.
    PlayerY.setTo(0.0);
}

void PlayerPage::scrollToPlayingEntry() {
    // -1 means that none of the rows is the playing one.
    if (audioList.PlaybackIndex != -1)
        emit scrollIntoViewRequested(audioList.PlaybackIndex);
}

// Both flags are set before the one signal, so a listener never reads a half-changed pair.
void PlayerPage::setPanelState(bool show, bool sizeChanged) {
    BooleanShow = show;
    BooleanSizeChanged = sizeChanged;
    emit panelStateChanged();
}

// --- Playlist rows ---

void PlayerPage::AudioList_ItemClick(int row) {
    const AudioTracksPtr track = AudioList.itemAt(row);
    if (!track)
        return;
    const platform::MediaPlaybackListPtr list = MediaPlayerHelper::playbackList();
    const QList<platform::MediaPlaybackItemPtr> items = list->Items();
    for (int i = 0; i < items.size(); ++i) {
        // The item is found by id and title, not by row number. The first match wins: if a track
        // stands at 2 and 7, a tap on either row moves to 2. Without a match nothing happens.
        const platform::ValueSet& properties = items.at(i)->Source()->CustomProperties();
        if (properties.Text(PlayerKeys::TrackIdKey) == track->aid && properties.Text(PlayerKeys::TitleKey) == track->title) {
            // On a desktop the move alone; the player goes on as it was.
            list->MoveTo(i);
            return;
        }
    }
}

void PlayerPage::AudioDataGrid_RightTapped(int row, double x, double y) {
    const AudioTracksPtr track = AudioList.itemAt(row);
    if (!track)
        return;
    // The flyout keeps the record, which its commands later read as their DataContext. A multiple
    // selection is left alone, so opening the menu does not discard it.
    AudioFlyout.ShowAt(row, track, QPointF(x, y));
    if (!AudioList.isMultipleSelection())
        AudioList.setSelectedItem(track);
}

void PlayerPage::AudioDataGrid_PointerReleased(int row) {
    const AudioTracksPtr track = AudioList.itemAt(row);
    if (!track)
        return;
    track->setFocused(false);
    if (!AudioList.isMultipleSelection())
        AudioList.setSelectedItem(track);
}

void PlayerPage::AudioDataGrid_PointerExited(int row) {
    if (const AudioTracksPtr track = AudioList.itemAt(row))
        track->setFocused(true);
}

// A negative row means the caller has none, and the selected item is used instead.
void PlayerPage::DowloadFlyoutTracks_Click(int row) {
    AudioFlyout.Hide();
    // The row's own record, as in the track list control: hover alone moves the
    // selected item, which a touch or the keyboard does not.
    downloadOrCancel(row >= 0 ? AudioList.itemAt(row) : AudioList.SelectedItem());
}

void PlayerPage::FlyoutDowloadTracks_Click() {
    AudioFlyout.Hide();
    // Read after Hide, so this relies on the hidden flyout still holding its record, as do the
    // other flyout commands.
    downloadOrCancel(AudioFlyout.DataContext());
}

void PlayerPage::downloadOrCancel(const AudioTracksPtr& track) {
    if (!track)
        return;
    // One command serves both ways: a running transfer is cancelled, and any other status,
    // including cancelled or failed, starts a new one.
    if (track->DownloadStatus() == platform::BackgroundTransferStatus::Running) {
        DownloadTrackHelper::CancelTrackDownload(track);
        // Set here at once, so the next click on the row starts the download again.
        track->setDownloadStatus(platform::BackgroundTransferStatus::Canceled);
        return;
    }
    // The row's record carries the transfer; a failure shows the download notice.
    DownloadTrackHelper::StartTrackDownloads({track});
}

void PlayerPage::AddTrack_Click(int row) {
    AudioFlyout.Hide();
    if (const AudioTracksPtr track = AudioList.itemAt(row))
        AudioListElement::AddOrRemoveTrack(track);
}

void PlayerPage::FlyoutAddTrack_Click() {
    AudioFlyout.Hide();
    AudioListElement::AddOrRemoveTrack(AudioFlyout.DataContext());
}

void PlayerPage::SearchByArtist_Click() {
    AudioFlyout.Hide();
    AudioListElement::SearchByArtist(AudioFlyout.DataContext());
}

// --- Player commands ---

void PlayerPage::previosButton_Click() { ViewModels::PlayerViewModel::previosButton_Click(this, nullptr); }
void PlayerPage::playButton_Click() { ViewModels::PlayerViewModel::playButton_Click(this, nullptr); }
void PlayerPage::nextButton_Click() { ViewModels::PlayerViewModel::nextButton_Click(this, nullptr); }

void PlayerPage::RepeatButton_Click(bool checked) {
    // The button's state is set before it is handed over as the sender, so the handler finds the
    // new state on it. ShuffleButton_Click keeps the same order.
    RepeatButton.setIsChecked(checked);
    ViewModels::PlayerViewModel::RepeatButton_Click(&RepeatButton, nullptr);
}

void PlayerPage::ShuffleButton_Click(bool checked) {
    ShuffleButton.setIsChecked(checked);
    ViewModels::PlayerViewModel::ShuffleButton_Click(&ShuffleButton, nullptr);
}

void PlayerPage::AddButton_Click() { ViewModels::PlayerViewModel::AddButton_Click(this, nullptr); }
void PlayerPage::DownloadButton_Click() { ViewModels::PlayerViewModel::DownloadButton_Click(this, nullptr); }

} // namespace Zandole
