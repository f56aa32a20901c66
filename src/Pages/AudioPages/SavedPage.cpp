/*
 * Loads the stored records of the saved list, shows them, and plays, selects or deletes them.
 * GetAudioListSource opens a numbered load, a worker picks the records, and after a short pause
 * ShowSavedList fills audioList unless a newer load has begun. The rows are the saved list's own
 * records, so deleting a row works on that list directly. Selection mode puts the command bar in
 * place of the player control, and leaveSelectionMode is its common way out.
 */
#include "SavedPage.h"

#include "Controls/MediaPlayerControl.h"
#include "Pages/PageContinuation.h"
#include "playback/MediaPlayerHelper.h"
#include "playback/PlayListStart.h"
#include "service/Constants.h"
#include "service/Lists.h"
#include "service/NotifyChannel.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QTimer>
#include <QtConcurrent>

namespace Zandole {

using Helpers::AudioListHelper;
using Helpers::MediaPlayerHelper;
using SDK::Data::AudioTrackList;
using Strings::Constants;

namespace {

// The pause between the walk of the saved list and showing its result.
constexpr int walkSettleMs = 50;

} // namespace

SavedPage::SavedPage() : GroupedTrackListPage(SourceNum) {
    // The command bar belongs to the selection mode, which is off when the page is made.
    AudioCommandBar.setVisibility(platform::Visibility::Collapsed);
}

QUrl SavedPage::viewSource() const { return QUrl(QStringLiteral("qrc:/qt/qml/Zandole/Pages/AudioPages/SavedPage.qml")); }

void SavedPage::SelectMenuEntry() { SelectMenu(1, QStringLiteral("СОХРАНЕННЫЕ")); }

// --- Load ---

AudioTrackList SavedPage::StoredNewestFirst(const AudioTrackList& saved) {
    // Finished downloads are appended to the saved list, so the last record is the
    // newest.
    AudioTrackList stored;
    // With A, B, C saved in that order and LocalStatus false for B, the result is C, A.
    for (auto it = saved.crbegin(); it != saved.crend(); ++it)
        if ((*it)->LocalStatus())
            stored.append(*it);
    return stored;
}

void SavedPage::GetAudioListSource() {
    // The number travels with this load to its end, so that a slow older load cannot replace the
    // list of a newer one.
    const int generation = BeginLoad();
    audioList->AudioTracks().clear();
    ProbablyViewInform.setVisibility(platform::Visibility::Collapsed);
    // The walk reads a snapshot: the UI thread may append a finished download to the
    // saved list, or delete from it, meanwhile.
    continueOnPage(QtConcurrent::run([] { return StoredNewestFirst(Data::Lists::LocalTracks().snapshot()); }), this,
                   [generation](SavedPage& page, const AudioTrackList& stored) {
                       // The page is the timer's context, so the call is dropped if the page is
                       // destroyed during the pause. The lambda holds its own copy of the records
                       // because this callback returns before the timer fires.
                       QTimer::singleShot(walkSettleMs, &page,
                                          [&page, generation, stored] { page.ShowSavedList(generation, stored); });
                   });
}

void SavedPage::ShowSavedList(int generation, const AudioTrackList& tracks) {
    if (!IsCurrentLoad(generation)) {
        emit loadFinished(false);
        return;
    }
    // An empty result still counts as a finished load: the panel is shown and loadFinished carries
    // true.
    if (tracks.isEmpty()) {
        ShowInformation(Constants::emptyViewString);
        emit loadFinished(true);
        return;
    }
    // The records are the saved ones themselves: no stored state to copy, no download
    // to put in.
    const std::shared_ptr<AudioListHelper> helper = audioList;
    // The preparation ends later, so the load number and the helper are checked once more. The
    // captured pointer also keeps the helper alive until then, even if audioList is given another
    // one.
    continueOnPage(helper->PreparationTrackList(tracks, false), this, [generation, helper](SavedPage& page) {
        if (!page.IsCurrentLoad(generation) || helper != page.audioList) {
            emit page.loadFinished(false);
            return;
        }
        page.ShowLoadedList();
        emit page.loadFinished(true);
    }).onFailed(QCoreApplication::instance(), [guard = QPointer<SavedPage>(this)] {
        // This handler runs in the application's context, not the page's, so the page may already
        // be gone.
        if (!guard)
            return;
        guard->progressRing.setIsActive(false);
        emit guard->loadFinished(false);
    });
}

// --- Playing ---

void SavedPage::SetPlayList(const AudioTracksPtr& track) {
    // An exception from playList ends here as a notice and does not reach the click handlers that
    // call this method.
    try {
        playList(track);
    } catch (...) {
        NotifyChannel::SetNotify(Constants::errorIcon, AudioListElement::playListError);
    }
}

void SavedPage::playList(const AudioTracksPtr& track) {
    // This test comes before the clear, so a call without a record leaves the current play list as
    // it is.
    if (!track)
        return;
    Data::Lists::PlayList().clear();
    // The combo box's choice tells which list is shown.
    AudioTrackList tracks = SourceComboBox.SelectedIndex() == int(SourceGrouping::Plain)
                                ? audioList->AudioTracks().items()
                                : ListColl().View().Items();
    Helpers::PlayTracksFrom(std::move(tracks), track);
    AudioListHelper::SetThick(&AudioList(), 0);
}

void SavedPage::ShuffleButtonClick() {
    const int n = AudioList().count();
    // The draw below needs at least one row: bounded(n) gives 0 to n - 1, so 5 rows give an index
    // from 0 to 4.
    if (n < 1)
        return;
    QRandomGenerator random(static_cast<quint32>(QDateTime::currentMSecsSinceEpoch()));
    const int i = static_cast<int>(random.bounded(n));
    MediaPlayerHelper::track().setShuffle(true);
    SetPlayList(AudioList().itemAt(i));
}

// --- Rows and menu ---

void SavedPage::AudioList_ItemClick(int row) {
    const AudioTracksPtr track = AudioList().itemAt(row);
    if (!track)
        return;
    if (AudioList().isMultipleSelection()) {
        // A tap in selection mode selects or deselects the row.
        if (AudioList().SelectedItems().contains(track))
            AudioList().Deselect(track);
        else
            AudioList().Select(track);
        return;
    }
    SetPlayList(track);
}

void SavedPage::AudioDataGrid_RightTapped(int row, double x, double y) {
    const AudioTracksPtr track = AudioList().itemAt(row);
    if (!track)
        return;
    AudioFlyout.ShowAt(row, track, QPointF(x, y));
    // In selection mode the rows chosen so far are left alone; setting a single selected item is
    // for the normal mode.
    if (!AudioList().isMultipleSelection())
        AudioList().setSelectedItem(track);
}

void SavedPage::DeleteButton_Click() {
    AudioFlyout.Hide();
    // The record is read after the menu is hidden, so this relies on Hide keeping DataContext.
    if (const AudioTracksPtr track = AudioFlyout.DataContext())
        removeRecord(track);
    // The count is taken from the plain list, which removeRecord updates in a grouped view as
    // well.
    ShuffleText.setText(shuffleText(audioList->AudioTracks().count()));
}

// Takes the record out of the page's list, the saved list and the source of the grouped view.
// Without the second removal it would return at the next load; without the third its row would
// stay in a grouped view.
void SavedPage::removeRecord(const AudioTracksPtr& track) {
    audioList->AudioTracks().removeOne(track);
    Data::Lists::LocalTracks().removeOne(track);
    // A grouped view drops the row at once; the groups are not computed again.
    ListColl().Source().removeOne(track);
}

// --- Selection mode ---

void SavedPage::SelectButton_Click() {
    AudioFlyout.Hide();
    AudioCommandBar.setVisibility(platform::Visibility::Visible);
    AudioList().setSelectionMode(ListViewSelectionMode::Multiple);
    // The row the menu was opened on becomes part of the selection, again read after Hide.
    AudioList().Select(AudioFlyout.DataContext());
    if (MediaPlayerControl* player = MediaPlayerControl::rootFrame())
        player->setVisibility(platform::Visibility::Collapsed);
}

void SavedPage::SelectAllButton_Click() { AudioList().SelectAll(); }

void SavedPage::CancleSelectMode_Click() { leaveSelectionMode(); }

void SavedPage::leaveSelectionMode() {
    AudioList().setSelectionMode(ListViewSelectionMode::None);
    AudioCommandBar.setVisibility(platform::Visibility::Collapsed);
    // The player control returns only while the media player is not closed, so leaving the mode
    // with no open media shows no control.
    if (MediaPlayerHelper::CurrentState() != platform::MediaPlayerState::Closed)
        if (MediaPlayerControl* player = MediaPlayerControl::rootFrame())
            player->setVisibility(platform::Visibility::Visible);
}

void SavedPage::Play_Click() {
    // The selection is copied first, since leaveSelectionMode below switches off the mode it was
    // made in.
    const AudioTrackList selected = AudioList().SelectedItems();
    // An empty selection plays nothing and posts no notice; the mode is left in either case.
    if (!selected.isEmpty() && !Helpers::PlayTracksFromStart(selected))
        NotifyChannel::SetNotify(Constants::errorIcon, AudioListElement::playListError);
    leaveSelectionMode();
}

void SavedPage::DeleteTracks_Click() {
    // The loop walks a copy, because removeRecord takes rows out of the list the selection refers
    // to.
    const AudioTrackList selected = AudioList().SelectedItems();
    for (const AudioTracksPtr& track : selected)
        removeRecord(track);
    leaveSelectionMode();
    ShuffleText.setText(shuffleText(audioList->AudioTracks().count()));
}

} // namespace Zandole
