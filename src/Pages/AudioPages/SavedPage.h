#pragma once

#include "GroupedTrackListPage.h"

#include <QQmlEngine>

namespace Zandole {

// The tracks stored on the device: the saved records whose stored file was found, the
// most recently saved first, shown plain or grouped as chosen last on this page. A tap
// plays from the stored files; the row menu deletes a record or enters the selection
// mode, whose command bar plays or deletes the selected records. Deleting takes records
// out of the saved list only: the music file stays, and the saved-tracks file is written
// without them at the next suspension.
class SavedPage : public GroupedTrackListPage {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(Zandole::SubListView* AudioList READ audioListView CONSTANT)
    Q_PROPERTY(Zandole::MenuFlyoutState* AudioFlyout READ audioFlyout CONSTANT)
    Q_PROPERTY(platform::UIElement* AudioCommandBar READ audioCommandBar CONSTANT)

public:
    SavedPage();
    QUrl viewSource() const override;

    // The grouping chosen last on this page type; 0 (plain) when the process starts.
    static inline int SourceNum = 0;

    MenuFlyoutState AudioFlyout;
    platform::UIElement AudioCommandBar;

    // The page's list (the records are those of the saved list itself).
    SubListView& AudioList() { return TrackList().AudioList; }

    // The load; not awaited by its callers.
    void GetAudioListSource();
    // The records of `saved` whose stored file was found, last saved first.
    static SDK::Data::AudioTrackList StoredNewestFirst(const SDK::Data::AudioTrackList& saved);

    // Plays the shown list (plain, or grouped in view order) from `track`, from its
    // stored file; any failure posts the play list notice.
    void SetPlayList(const AudioTracksPtr& track);

    // The shuffle button: a random shown record goes to this page's SetPlayList.
    Q_INVOKABLE void ShuffleButtonClick();

    // Row handlers; `row` is the view row of the element that raised the event.
    Q_INVOKABLE void AudioList_ItemClick(int row);
    Q_INVOKABLE void AudioDataGrid_RightTapped(int row, double x, double y);
    // Menu entries; they act on the row the menu was opened on.
    Q_INVOKABLE void DeleteButton_Click();
    Q_INVOKABLE void SelectButton_Click();
    // Command bar.
    Q_INVOKABLE void CancleSelectMode_Click();
    Q_INVOKABLE void Play_Click();
    Q_INVOKABLE void DeleteTracks_Click();
    Q_INVOKABLE void SelectAllButton_Click();

protected:
    void SelectMenuEntry() override;
    void StartLoad(const platform::NavigationEventArgs&) override { GetAudioListSource(); }

private:
    void ShowSavedList(int generation, const SDK::Data::AudioTrackList& tracks);
    void playList(const AudioTracksPtr& track);
    void removeRecord(const AudioTracksPtr& track);
    void leaveSelectionMode();

    SubListView* audioListView() { return &AudioList(); }
    MenuFlyoutState* audioFlyout() { return &AudioFlyout; }
    platform::UIElement* audioCommandBar() { return &AudioCommandBar; }
};

} // namespace Zandole
