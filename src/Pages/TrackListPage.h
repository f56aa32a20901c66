#pragma once

#include "Controls/AudioListElement.h"
#include "ListPage.h"
#include "platform/Storyboard.h"
#include "playback/AudioListHelper.h"

#include <QFuture>
#include <functional>
#include <memory>
#include <optional>

namespace Zandole {

// The base of the seven track list pages (own audio, popular, recommended, saved,
// search, friend's and group's audio): ListPage's cache and navigation rule, plus the
// restore with refreshed marks, the mini player on leaving, the loading frame, the
// information panel texts, the header that hides while the list scrolls and the
// shuffle button.
//
// What a page adds: SelectMenuEntry, StartLoad (usually a call of its own load), and
// its load, which runs the loading frame with LoadTrackList:
//
//   void PopularPage::GetAudioListSource() {
//       LoadTrackList([] { return SDK::XmlExtractHelper::AudioExtract(
//                              SDK::GetXmlDataHelper::GetPopularAudioContent()); },
//                     {.headerOnEmpty = true});
//   }
//
// A page whose sequence differs (the own audio page) builds it from the same steps:
// BeginLoad, ShowLoadStart, IsCurrentLoad, ShowFetchResult. Grouped lists: set
// `LoadOptions::grouped` (grouped by the records' `post`), or override IsGroupedList
// when the page decides otherwise; grouping goes through ListColl (the page's
// collection view source).
//
// The view: Pages/TrackListPageLayout.qml lays out the header (which slides away with
// HideHeaderStoryboard and back with ShowHeaderStoryboard), the ring, the information
// panel, the shuffle button and the track list control; a page's QML file puts its own
// header controls into it.
//
// Loads are neither cancelled nor ordered; each carries a generation and only the
// newest load's result is shown, an older one is dropped whole.
class TrackListPage : public ListPage {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(Zandole::AudioListElement* TrackList READ trackList CONSTANT)
    Q_PROPERTY(platform::Storyboard* HeaderStoryboard READ headerStoryboard CONSTANT)
    Q_PROPERTY(platform::Storyboard* HideHeaderStoryboard READ hideHeaderStoryboard CONSTANT)
    Q_PROPERTY(platform::Storyboard* ShowHeaderStoryboard READ showHeaderStoryboard CONSTANT)
    Q_PROPERTY(platform::UIElement* ShuffleButton READ shuffleButton CONSTANT)
    Q_PROPERTY(platform::TextBlock* ShuffleText READ shuffleText CONSTANT)

public:
    explicit TrackListPage(QObject* parent = nullptr);
    ~TrackListPage() override;

    // The list preparation of this page; the newest one is where the player marks the
    // playing track. A restored instance takes the newest page's.
    std::shared_ptr<Helpers::AudioListHelper> audioList;
    // The last vertical offset the header handler saw.
    double pos = 0;

    platform::Storyboard HeaderStoryboard;
    platform::Storyboard HideHeaderStoryboard;
    platform::Storyboard ShowHeaderStoryboard;
    platform::UIElement ShuffleButton;
    platform::TextBlock ShuffleText;

    // The track list control (each page names it: MyAudioList on the own audio page).
    AudioListElement& TrackList() { return m_trackList; }
    // The collection view source of the grouped list.
    CollectionViewSource& ListColl() { return m_listColl; }

    // The header rule, for each view change of the list's scroll viewer.
    Q_INVOKABLE void HederAnimationControls(double nextOffset);
    Q_INVOKABLE void ShuffleButtonClick();

    // "В случайном порядке ({0})".
    static QString shuffleText(qsizetype count);

    struct LoadOptions {
        bool grouped = false;         // group the fetched records by their post
        bool headerOnEmpty = false;   // HeaderStoryboard also begins for an empty list
        bool headerOnFailure = false; // ... and for a failed fetch
    };
    // The fetch: the request and the parsing of its reply, run on a worker task; none
    // when either failed.
    using Fetch = std::function<std::optional<SDK::Data::AudioTrackList>()>;

    // The loading frame: ShowLoadStart, the fetch on a worker task, ShowFetchResult.
    // The future ends with the fetch; loadFinished tells when the list is shown.
    QFuture<void> LoadTrackList(Fetch fetch, LoadOptions options);

    // Steps of the loading frame, for pages with their own sequence.
    // A new load; returns its generation.
    int BeginLoad() { return ++m_loadGeneration; }
    // False once a newer load has begun.
    bool IsCurrentLoad(int generation) const { return generation == m_loadGeneration; }
    // "В случайном порядке (0)", panel collapsed.
    void ShowLoadStart();
    // Shows the result of load `generation` (nothing when a newer load has begun): the
    // error or empty text, or the prepared list with the header, grouping, count, header
    // handler and top margin. Finishes when the list is shown.
    QFuture<void> ShowFetchResult(int generation, const std::optional<SDK::Data::AudioTrackList>& tracks,
                                  LoadOptions options);

    // Whether the list shown is grouped (the header rule adjusts the margin then).
    virtual bool IsGroupedList() const { return m_trackList.AudioList.isGrouped(); }

signals:
    // A load's result was shown (or dropped as stale: `shown` false). Tests wait on it.
    void loadFinished(bool shown);
    // A restore's preparation is done and the prepared list is shown.
    void restored();

protected:
    // The list's top margin while the header is shown: the header keeps the list below it.
    static constexpr double headerMargin = 70;

    // A new list preparation for audioList; it goes through the event loop when released.
    static std::shared_ptr<Helpers::AudioListHelper> makeAudioListHelper();

    void Restore(const platform::PagePtr& cached) override;
    void OnLeaving(const platform::NavigationEventArgs& e) override;

    // The header handler is attached once per instance, at its first shown list.
    void AttachHeaderHandler();
    // After a restore: the list shows the records the new preparation holds, grouping
    // and scroll position kept.
    void ShowPreparedList(const SDK::Data::AudioTrackList& shownBefore);

private:
    AudioListElement* trackList() { return &m_trackList; }
    platform::Storyboard* headerStoryboard() { return &HeaderStoryboard; }
    platform::Storyboard* hideHeaderStoryboard() { return &HideHeaderStoryboard; }
    platform::Storyboard* showHeaderStoryboard() { return &ShowHeaderStoryboard; }
    platform::UIElement* shuffleButton() { return &ShuffleButton; }
    platform::TextBlock* shuffleText() { return &ShuffleText; }

    AudioListElement m_trackList;
    CollectionViewSource m_listColl;
    QMetaObject::Connection m_headerHandler;
    int m_loadGeneration = 0;
};

} // namespace Zandole
