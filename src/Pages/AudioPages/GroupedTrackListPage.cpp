/*
 * Fetches a catalogue list on a worker, has the page's helper prepare it and shows it plain or
 * grouped. The load number taken in LoadCatalogueList is checked after the fetch and again after
 * the preparation, and a load that is still current ends in ShowLoadedList. The grouping choice is
 * an int held by reference, so it outlasts the page instance and is applied to the next list.
 */
#include "GroupedTrackListPage.h"

#include "Pages/PageContinuation.h"
#include "service/Constants.h"

#include <QtConcurrent>

namespace Zandole {

using Helpers::AudioListHelper;
using SDK::Data::AudioTrackList;
using Strings::Constants;

GroupedTrackListPage::GroupedTrackListPage(int& sourceNum) : m_sourceNum(sourceNum) {
    SourceComboBox.setItemsSource(QStringList{QStringLiteral("Без группировки"), QStringLiteral("По первой букве"),
                                              QStringLiteral("По исполнителю")});
    // The box shows the remembered choice from the start; it is applied after the load.
    SourceComboBox.setSelectedIndex(sourceNum);
    // Connected after the initial selection, because the handler reads the track list and would
    // otherwise run before a load has filled it.
    connect(&SourceComboBox, &platform::ListViewState::SelectedIndexChanged, this,
            &GroupedTrackListPage::SourceComboBox_SelectionChanged);
}

// --- Grouping ---

void GroupedTrackListPage::SourceComboBox_SelectionChanged() {
    SubListView& list = TrackList().AudioList;
    const int index = SourceComboBox.SelectedIndex();
    if (index == int(SourceGrouping::Plain)) {
        list.setItemsSource(&audioList->AudioTracks());
        m_sourceNum = index;
        return;
    }
    const AudioTrackList& tracks = audioList->AudioTracks().items();
    if (index == int(SourceGrouping::FirstCharacter)) {
        m_sourceNum = index;
        ListColl().View().setGroupKey(&SourceGroups::firstCharacterKey);
        ListColl().setSource(SourceGroups::byFirstCharacter(tracks));
    } else if (index == int(SourceGrouping::Artist)) {
        m_sourceNum = index;
        ListColl().View().setGroupKey(&SourceGroups::artistKey);
        ListColl().setSource(SourceGroups::byArtist(tracks));
    } else {
        return;
    }
    list.setItemsSource(&ListColl().View());
}

void GroupedTrackListPage::ApplyRememberedGrouping() {
    // Selecting the index the box already holds signals no change, so the handler is called
    // directly. With 2 remembered and the box at 2, this branch regroups the new tracks; with the
    // box at 0, the selection below runs the handler through its signal.
    if (SourceComboBox.SelectedIndex() == m_sourceNum)
        SourceComboBox_SelectionChanged();
    else
        SourceComboBox.setSelectedIndex(m_sourceNum);
}

// --- Loading ---

void GroupedTrackListPage::LoadCatalogueList(Fetch fetch) {
    const int generation = BeginLoad();
    ShowLoadStart();
    continueOnPage(QtConcurrent::run(std::move(fetch)), this,
                   [generation](GroupedTrackListPage& page, const std::optional<AudioTrackList>& tracks) {
                       page.ShowCatalogueList(generation, tracks);
                   });
}

void GroupedTrackListPage::ShowCatalogueList(int generation, const std::optional<AudioTrackList>& tracks) {
    // A superseded load touches nothing on the page but still reports, so that a listener is not
    // left waiting.
    if (!IsCurrentLoad(generation)) {
        emit loadFinished(false);
        return;
    }
    if (!tracks || tracks->isEmpty()) {
        // The list shows nothing, grouped or not.
        audioList->AudioTracks().clear();
        ListColl().Source().clear();
        // No value means the fetch failed, while an empty list is a valid answer; both count as a
        // shown result.
        ShowInformation(tracks ? Constants::emptyViewString : Constants::errorViewString);
        emit loadFinished(true);
        return;
    }
    // The copy keeps this helper alive during the preparation and lets the continuation see
    // whether the page has since switched to another.
    const std::shared_ptr<AudioListHelper> helper = audioList;
    continueOnPage(helper->PreparationTrackList(*tracks, true), this,
                   [generation, helper](GroupedTrackListPage& page) {
                       // A newer load, or a restore that handed this instance a newer
                       // helper, has the list to show.
                       if (!page.IsCurrentLoad(generation) || helper != page.audioList) {
                           emit page.loadFinished(false);
                           return;
                       }
                       page.ShowLoadedList();
                       emit page.loadFinished(true);
                   })
        .onFailed(QCoreApplication::instance(), [guard = QPointer<GroupedTrackListPage>(this)] {
            if (!guard)
                return;
            guard->progressRing.setIsActive(false);
            emit guard->loadFinished(false);
        });
}

void GroupedTrackListPage::ShowLoadedList() {
    ApplyRememberedGrouping();
    progressRing.setIsActive(false);
    HeaderStoryboard.Begin();
    // Counts tracks, not groups: the flat list stays filled while the grouped view is shown.
    ShuffleText.setText(shuffleText(audioList->AudioTracks().count()));
    AttachHeaderHandler();
    AudioListHelper::SetThick(&TrackList().AudioList, headerMargin);
}

} // namespace Zandole
