#pragma once

#include "Pages/TrackListPage.h"
#include "SourceGrouping.h"

#include <QQmlEngine>

namespace Zandole {

// A track list page whose list the user shows plain, grouped by the first character of
// the title or grouped by artist, through its source combo box (the popular,
// recommended and saved tracks pages). Each page type remembers its choice in a static
// SourceNum of its own for the rest of the process, and applies it again after every
// load. The groups are computed from the list when a choice is applied.
class GroupedTrackListPage : public TrackListPage {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(platform::ListViewState* SourceComboBox READ sourceComboBox CONSTANT)

public:
    // `sourceNum` is the page type's remembered choice.
    explicit GroupedTrackListPage(int& sourceNum);

    // The grouping choice; its entries are those of SourceGrouping, in that order.
    platform::ListViewState SourceComboBox;

    // The collection view source of the grouped list.
    CollectionViewSource& SavedListColl() { return ListColl(); }

    // The page type's remembered choice: 0 plain, 1 by first character, 2 by artist.
    int& SourceNumber() const { return m_sourceNum; }

    // Applies SourceComboBox's selection to the list and remembers it; nothing when no
    // entry is selected.
    void SourceComboBox_SelectionChanged();
    // SourceComboBox's selection := SourceNum; the grouping is applied also when the
    // combo box shows that choice already.
    void ApplyRememberedGrouping();

    bool IsGroupedList() const override { return m_sourceNum != 0; }

    // The load of a catalogue list (popular, recommended): `fetch` on a worker task,
    // then the error or empty text, or the prepared list grouped as remembered.
    // loadFinished tells when the result is shown (or dropped for a newer load).
    void LoadCatalogueList(Fetch fetch);

protected:
    // After a load's preparation: the remembered grouping, the ring stopped, the header
    // shown, the count, the header handler and the list's top margin.
    void ShowLoadedList();

private:
    void ShowCatalogueList(int generation, const std::optional<SDK::Data::AudioTrackList>& tracks);
    platform::ListViewState* sourceComboBox() { return &SourceComboBox; }

    int& m_sourceNum;
};

} // namespace Zandole
