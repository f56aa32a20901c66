/*
 * Carries out what the user does with the tracks of a list: play, add or remove, download or
 * cancel, and search by artist. Row handlers turn a view row into a record through AudioList,
 * while menu handlers take the record that ShowAt stored in AudioFlyout; both then go through the
 * same helpers. The selection mode of AudioList is the state that decides most branches, and the
 * command bar and mini player are shown or hidden along with it. Outcomes reach the user as
 * notices.
 */
#include "AudioListElement.h"

#include "Controls/MediaPlayerControl.h"
#include "Pages/AudioPages/SearchAudio.h"
#include "Pages/OtherPages/MainPage.h"
#include "playback/DownloadTrackHelper.h"
#include "playback/MediaPlayerHelper.h"
#include "playback/PlayListStart.h"
#include "service/Constants.h"
#include "service/GetXmlDataHelper.h"
#include "service/Lists.h"
#include "service/NotifyChannel.h"
#include "service/UserData.h"

namespace Zandole {

using Helpers::DownloadTrackHelper;
using Helpers::MediaPlayerHelper;
using Strings::Constants;

namespace {

// Undoes the hiding done by SelectButton_Click, but leaves the player alone when playback is
// closed, so that an empty player does not appear.
void showMiniPlayerUnlessClosed() {
    if (MediaPlayerHelper::CurrentState() != platform::MediaPlayerState::Closed)
        if (MediaPlayerControl* player = MediaPlayerControl::rootFrame())
            player->setVisibility(platform::Visibility::Visible);
}

QString titleOf(const AudioTracksPtr& track) { return track->title.value_or(QString()); }

} // namespace

void MenuFlyoutState::ShowAt(int row, const AudioTracksPtr& dataContext, QPointF position) {
    m_row = row;
    m_dataContext = dataContext;
    // The record is shared by its lists; the view only reads it.
    if (dataContext)
        QQmlEngine::setObjectOwnership(dataContext.get(), QQmlEngine::CppOwnership);
    m_position = position;
    // Opening comes last because openChanged is the notification for the row, position and data
    // context as well; bindings read all of them when it fires.
    setOpen(true);
}

void MenuFlyoutState::setOpen(bool open) {
    // Emitted even when the value stays the same: a menu reopened on another row while still open
    // has a new row and position that the view must pick up.
    m_open = open;
    emit openChanged();
}

AudioListElement::AudioListElement(QObject* parent) : platform::UIElement(parent) {
    AudioCommandBar.setVisibility(platform::Visibility::Collapsed);
}

// --- Playing ---

void AudioListElement::SetPlayList(const AudioTracksPtr& track) {
    if (!track || !track->url || track->url->isEmpty())
        return;
    try {
        playList(track);
    } catch (...) {
        NotifyChannel::SetNotify(Constants::errorIcon, playListError);
        // A failure may have left the play list partly built, so it is put back to its first item.
        // An error in doing so is dropped, since the user already has the notice.
        try {
            const platform::MediaPlaybackListPtr list = MediaPlayerHelper::playbackList();
            if (list->ItemCount() > 0)
                list->MoveTo(0);
        } catch (...) {
        }
    }
}

void AudioListElement::playList(const AudioTracksPtr& track) { Helpers::PlayTracksFrom(AudioList.Items(), track); }

void AudioListElement::AudioList_ItemClick(int row) {
    const AudioTracksPtr track = AudioList.itemAt(row);
    if (!track)
        return;
    if (selecting()) {
        // A tap in selection mode selects or deselects the row.
        if (AudioList.SelectedItems().contains(track))
            AudioList.Deselect(track);
        else
            AudioList.Select(track);
        return;
    }
    try {
        SetPlayList(track);
    } catch (...) {
        NotifyChannel::SetNotify(Constants::errorIcon, playListError);
    }
}

void AudioListElement::StartPlaybcak_Click() {
    // Hiding only closes the menu; the data context stays and can still be read afterwards.
    AudioFlyout.Hide();
    if (AudioFlyout.DataContext() && !selecting())
        SetPlayList(AudioFlyout.DataContext());
}

// --- Menu and hover ---

void AudioListElement::AudioDataGrid_RightTapped(int row, double x, double y) {
    const AudioTracksPtr track = AudioList.itemAt(row);
    if (!track)
        return;
    AudioFlyout.ShowAt(row, track, QPointF(x, y));
    // In selection mode the selected item is left alone, so opening the menu does not disturb the
    // rows already chosen.
    if (!selecting())
        AudioList.setSelectedItem(track);
}

void AudioListElement::AudioDataGrid_PointerReleased(int row) {
    const AudioTracksPtr track = AudioList.itemAt(row);
    if (!track)
        return;
    track->setFocused(false);
    if (!selecting())
        AudioList.setSelectedItem(track);
}

void AudioListElement::AudioDataGrid_PointerExited(int row) {
    if (const AudioTracksPtr track = AudioList.itemAt(row))
        track->setFocused(true);
}

// --- Add and remove ---

void AudioListElement::AddTrack_Click(int row) {
    AudioFlyout.Hide();
    if (const AudioTracksPtr track = AudioList.itemAt(row))
        AddOrRemoveTrack(track);
}

void AudioListElement::FlyoutAddTrack_Click() {
    AudioFlyout.Hide();
    AddOrRemoveTrack(AudioFlyout.DataContext());
}

// Toggles on Added(). The identifier AddAudio returns is kept in local_id, because removal must
// name the user's own entry: a track with aid 10 that was added as 55 is deleted as 55. A track
// already marked as added but without a local_id is deleted by its aid. A failed request leaves
// Added() as it was, so the next call tries the same action again.
void AudioListElement::AddOrRemoveTrack(const AudioTracksPtr& track) {
    if (!track)
        return;
    const QString title = titleOf(track);
    if (!track->Added()) {
        track->local_id = SDK::GetXmlDataHelper::AddAudio(track->aid.value_or(QString()), track->owner_id.value_or(QString()));
        if (track->local_id) {
            NotifyChannel::SetNotify(Constants::infoIcon, addedText(title));
            track->setAdded(true);
        } else {
            NotifyChannel::SetNotify(Constants::errorIcon, addFailedText(title));
        }
        return;
    }
    const QString id = track->local_id ? *track->local_id : track->aid.value_or(QString());
    if (SDK::GetXmlDataHelper::DeleteAudio(id, SDK::UserData::userId().value_or(QString()))) {
        NotifyChannel::SetNotify(Constants::infoIcon, deletedText(title));
        track->local_id.reset();
        track->setAdded(false);
    } else {
        NotifyChannel::SetNotify(Constants::errorIcon, deleteFailedText(title));
    }
}

// --- Search by artist ---

void AudioListElement::SearchByArtist_Click() {
    AudioFlyout.Hide();
    SearchByArtist(AudioFlyout.DataContext());
}

void AudioListElement::SearchByArtist(const AudioTracksPtr& track) {
    MainPage* shell = MainPage::rootMainPage();
    if (!track || !shell)
        return;
    // A track without an artist still opens the search page, with an empty query and a title of
    // two quotation marks.
    const QString artist = track->artist.value_or(QString());
    shell->ContentFrame.Navigate<SearchAudio>(artist);
    shell->TitlePage.setText(QLatin1Char('"') + artist + QLatin1Char('"'));
}

// --- Selection mode ---

void AudioListElement::SelectButton_Click() {
    AudioFlyout.Hide();
    AudioCommandBar.setVisibility(platform::Visibility::Visible);
    AudioList.setSelectionMode(ListViewSelectionMode::Multiple);
    AudioList.Select(AudioFlyout.DataContext());
    if (MediaPlayerControl* player = MediaPlayerControl::rootFrame())
        player->setVisibility(platform::Visibility::Collapsed);
}

void AudioListElement::SelectAllButton_Click() { AudioList.SelectAll(); }

void AudioListElement::CancleSelectMode_Click() { leaveSelectionMode(); }

// The one way out of selection mode for the command bar's actions. downloadOrCancel also calls it
// when the mode is not active, where it just leaves the bar hidden and the player shown.
void AudioListElement::leaveSelectionMode() {
    AudioList.setSelectionMode(ListViewSelectionMode::None);
    AudioCommandBar.setVisibility(platform::Visibility::Collapsed);
    showMiniPlayerUnlessClosed();
}

void AudioListElement::Play_Click() {
    const AudioTrackList selected = AudioList.SelectedItems();
    // With nothing selected no playback is attempted and no error shown; the mode is left in
    // either case.
    if (!selected.isEmpty() && !Helpers::PlayTracksFromStart(selected))
        NotifyChannel::SetNotify(Constants::errorIcon, playListError);
    leaveSelectionMode();
}

void AudioListElement::DowloadTracks_Click() { downloadSelected(); }

void AudioListElement::downloadSelected() {
    // The selection is copied before the mode is left, because the download must not depend on
    // what remains selected after the mode changes.
    const AudioTrackList tracks = AudioList.SelectedItems();
    leaveSelectionMode();
    DownloadTrackHelper::StartTrackDownloads(tracks);
}

// --- Download or cancel from a row ---

void AudioListElement::DowloadFlyoutTracks_Click(int row) {
    AudioFlyout.Hide();
    downloadOrCancel(AudioList.itemAt(row));
}

void AudioListElement::FlyoutDowloadTracks_Click() {
    AudioFlyout.Hide();
    downloadOrCancel(AudioFlyout.DataContext());
}

// Starts or cancels a download, depending on the state of one record. In selection mode that
// record is the list's selected item and rowTrack is ignored: if it is running, it alone is
// cancelled and the mode stays on, otherwise every selected track is downloaded. With no record
// nothing happens.
void AudioListElement::downloadOrCancel(const AudioTracksPtr& rowTrack) {
    // Outside the selection mode the row's own record is meant; hover alone decides
    // the list's selected item, which a touch or the keyboard does not move.
    const AudioTracksPtr track = selecting() ? AudioList.SelectedItem() : rowTrack;
    if (!track)
        return;
    if (track->DownloadStatus() == platform::BackgroundTransferStatus::Running) {
        cancelDownload(track);
        return;
    }
    if (!selecting()) {
        // The command bar's download, of this one row.
        leaveSelectionMode();
        DownloadTrackHelper::StartTrackDownloads({track});
        return;
    }
    downloadSelected();
}

void AudioListElement::cancelDownload(const AudioTracksPtr& track) {
    DownloadTrackHelper::CancelTrackDownload(track);
    // Set here so that the row stops counting as running and the next press on it starts a
    // download instead of cancelling again.
    track->setDownloadStatus(platform::BackgroundTransferStatus::Canceled);
}

} // namespace Zandole
