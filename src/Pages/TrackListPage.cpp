/*
 * Fetches tracks on a worker task, prepares them on the application's thread and shows them in the
 * page's list control, plain or grouped. A load passes from LoadTrackList to ShowFetchResult,
 * which compares its generation after the fetch and again after the preparation, so a late result
 * can't replace a newer one. The helper in audioList owns the prepared tracks, and continuations
 * keep their own reference to it because Restore can swap it while they run. Once a list is shown,
 * its scroll events drive the header.
 */
#include "TrackListPage.h"

#include "Controls/MediaPlayerControl.h"
#include "playback/MediaPlayerHelper.h"
#include "service/Constants.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPointer>
#include <QRandomGenerator>
#include <QtConcurrent>

namespace Zandole {

using Helpers::AudioListHelper;
using Helpers::MediaPlayerHelper;
using SDK::Data::AudioTrackList;
using Strings::Constants;

namespace {

// A hidden header leaves the list a thin margin (see headerMargin).
constexpr double hiddenHeaderMargin = 5;
// Steps of this size or less between two view changes count as no movement, so jitter doesn't
// toggle the header.
constexpr double scrollStep = 5;

} // namespace

TrackListPage::TrackListPage(QObject* parent)
    : ListPage(parent), audioList(makeAudioListHelper()), HeaderStoryboard(400), HideHeaderStoryboard(250),
      ShowHeaderStoryboard(250) {
    // The control gets a pointer into the helper, which must outlive that binding. As audioList is
    // declared before m_trackList, it is released after the control is destroyed.
    m_trackList.AudioList.setItemsSource(&audioList->AudioTracks());
    ShuffleText.setText(shuffleText(0));
}

TrackListPage::~TrackListPage() = default;

std::shared_ptr<AudioListHelper> TrackListPage::makeAudioListHelper() {
    // The last reference may be dropped inside a continuation, so the deleter posts the
    // destruction instead of running it there.
    return std::shared_ptr<AudioListHelper>(new AudioListHelper, [](AudioListHelper* helper) { helper->deleteLater(); });
}

QString TrackListPage::shuffleText(qsizetype count) {
    return QStringLiteral("В случайном порядке (%1)").arg(count);
}

// --- Loading frame ---

void TrackListPage::ShowLoadStart() {
    ShuffleText.setText(shuffleText(0));
    ProbablyViewInform.setVisibility(platform::Visibility::Collapsed);
}

QFuture<void> TrackListPage::LoadTrackList(Fetch fetch, LoadOptions options) {
    // Taken before the fetch starts, which makes every earlier load stale at once: if load 1 is
    // still fetching when load 2 begins, its result is dropped even if it arrives last.
    const int generation = BeginLoad();
    ShowLoadStart();
    return QtConcurrent::run(std::move(fetch))
        .then(QCoreApplication::instance(), [self = QPointer(this), generation, options](const std::optional<AudioTrackList>& tracks) {
            if (self)
                self->ShowFetchResult(generation, tracks, options);
        });
}

QFuture<void> TrackListPage::ShowFetchResult(int generation, const std::optional<AudioTrackList>& tracks,
                                             LoadOptions options) {
    // Checked before anything is touched, since the helper's list and the panel now belong to the
    // newer load.
    if (!IsCurrentLoad(generation)) {
        emit loadFinished(false);
        return QtFuture::makeReadyFuture();
    }
    // No value means that the fetch failed, an empty list that it succeeded without tracks. They
    // differ in the text and in the option that begins the header, but both count as a shown
    // result.
    if (!tracks || tracks->isEmpty()) {
        audioList->AudioTracks().clear();
        ShowInformation(tracks ? Constants::emptyViewString : Constants::errorViewString);
        if (tracks ? options.headerOnEmpty : options.headerOnFailure)
            HeaderStoryboard.Begin();
        emit loadFinished(true);
        return QtFuture::makeReadyFuture();
    }
    // The continuation runs after this call has returned, so it needs its own copy and not the
    // reference parameter.
    const AudioTrackList fetched = *tracks;
    const std::shared_ptr<AudioListHelper> helper = audioList;
    return helper->PreparationTrackList(fetched, true)
        .then(QCoreApplication::instance(),
              [this, self = QPointer(this), generation, options, fetched, helper] {
                  if (!self)
                      return;
                  // A newer load has begun meanwhile; its list is the one to show (the
                  // preparation it runs refills the same helper again).
                  if (!IsCurrentLoad(generation) || helper != audioList) {
                      // The helper differs when Restore has put another one into this instance
                      // while the preparation ran.
                      emit loadFinished(false);
                      return;
                  }
                  progressRing.setIsActive(false);
                  HeaderStoryboard.Begin();
                  if (options.grouped) {
                      m_listColl.setSource(fetched);
                      m_trackList.AudioList.setItemsSource(&m_listColl.View());
                  } else {
                      m_trackList.AudioList.setItemsSource(&audioList->AudioTracks());
                  }
                  // Counts the prepared tracks, which leave out records with an empty address: 50
                  // fetched with 2 such records give 48.
                  ShuffleText.setText(shuffleText(audioList->AudioTracks().count()));
                  AttachHeaderHandler();
                  AudioListHelper::SetThick(&m_trackList.AudioList, headerMargin);
                  ProbablyViewInform.setVisibility(platform::Visibility::Collapsed);
                  emit loadFinished(true);
              })
        .onFailed(QCoreApplication::instance(), [self = QPointer(this)] {
            // The preparation failed: nothing to show; the ring stops.
            if (!self)
                return;
            self->progressRing.setIsActive(false);
            emit self->loadFinished(false);
        });
}

void TrackListPage::AttachHeaderHandler() {
    // An unset connection tests false, so just the first shown list connects. A second connection
    // would run the header rule twice for each view change.
    if (m_headerHandler)
        return;
    m_headerHandler = connect(&m_trackList.AudioList, &SubListView::ViewChanging, this,
                              &TrackListPage::HederAnimationControls);
}

// --- Header ---

void TrackListPage::HederAnimationControls(double nextOffset) {
    // At 0 there is no earlier offset to compare with, so the call just records the new one.
    if (pos != 0) {
        const double cur = nextOffset;
        // From 100 to 110 the step is 10 and the offset is past 70, so the header hides; from 110
        // to 103 the step is -7 and it returns. At 70 or less it is shown whatever the direction.
        if (cur - pos > scrollStep && cur > headerMargin) {
            if (HideHeaderStoryboard.GetCurrentState() != platform::ClockState::Active) {
                if (IsGroupedList())
                    AudioListHelper::SetThick(&m_trackList.AudioList, hiddenHeaderMargin);
                HideHeaderStoryboard.Begin();
            }
        } else if (cur <= headerMargin || cur - pos < -scrollStep) {
            if (ShowHeaderStoryboard.GetCurrentState() != platform::ClockState::Active) {
                ShowHeaderStoryboard.Begin();
                if (IsGroupedList())
                    AudioListHelper::SetThick(&m_trackList.AudioList, headerMargin);
            }
        }
    }
    // Recorded at every event, so steps don't add up: a slow scroll of 3 per event never hides the
    // header.
    pos = nextOffset;
}

// --- Shuffle ---

void TrackListPage::ShuffleButtonClick() {
    const int n = m_trackList.AudioList.count();
    // bounded(n) yields 0 to n - 1 and needs a positive n; with 20 rows the index is 0 to 19.
    if (n < 1)
        return;
    QRandomGenerator random(static_cast<quint32>(QDateTime::currentMSecsSinceEpoch()));
    const int i = static_cast<int>(random.bounded(n));
    MediaPlayerHelper::track().setShuffle(true);
    m_trackList.SetPlayList(m_trackList.AudioList.itemAt(i));
}

// --- Restore and leaving ---

void TrackListPage::Restore(const platform::PagePtr& cached) {
    const platform::PagePtr shown = displayedInstance(cached);
    auto* live = qobject_cast<TrackListPage*>(shown.get());
    // Without a track list page to reuse, the base class's restore applies.
    if (!live) {
        ListPage::Restore(cached);
        return;
    }
    // The old helper stays until its list is no longer shown.
    const std::shared_ptr<AudioListHelper> previous = live->audioList;
    // Both pages share the new helper from here on. A load whose preparation is still running in
    // the cached page will see the change and drop its result.
    live->audioList = audioList;
    setContent(shown);
    // Copied before the preparation starts, as ShowPreparedList later needs the rows in the order
    // they were shown.
    const AudioTrackList tracks = live->m_trackList.AudioList.Items();
    const std::shared_ptr<AudioListHelper> helper = audioList;
    helper->PreparationTrackList(tracks, true)
        .then(QCoreApplication::instance(), [live = QPointer(live), tracks, helper, previous] {
            if (!live)
                return;
            // If a later restore has installed yet another helper, showing the rows is left to
            // that one; the signal is still sent.
            if (live->audioList == helper)
                live->ShowPreparedList(tracks);
            emit live->restored();
        })
        .onFailed(QCoreApplication::instance(), [live = QPointer(live)] {
            // A failed preparation leaves the rows alone, and the signal still goes out so that a
            // waiting receiver gets its answer.
            if (live)
                emit live->restored();
        });
}

void TrackListPage::ShowPreparedList(const AudioTrackList& shownBefore) {
    SubListView& list = m_trackList.AudioList;
    if (!list.isGrouped()) {
        list.setItemsSource(&audioList->AudioTracks(), true);
        return;
    }
    // The grouped view shows the fetched records, those without an address included;
    // the prepared list holds the same records in the same order without those, with
    // running downloads in place of their entries. Those swaps go into the grouped
    // source in place, so groups and scroll position stay.
    TrackGroupingModel& view = m_listColl.View();
    const AudioTrackList& prepared = audioList->AudioTracks().items();
    // Walks both lists with separate indexes. For A, B without address, C against prepared A, C2:
    // A matches, B is skipped while next stays at 1, and C is replaced by C2.
    qsizetype next = 0;
    for (int row = 0; row < shownBefore.size() && next < prepared.size(); ++row) {
        const AudioTracksPtr& before = shownBefore.at(row);
        if (before->url && before->url->isEmpty())
            continue;
        const AudioTracksPtr& now = prepared.at(next++);
        // Compares pointers, so only a swapped record is replaced. Grouping can reorder rows,
        // hence the mapping from view row to source row.
        if (now != before && row < view.rowCount())
            m_listColl.Source().replace(view.sourceRowOf(row), now);
    }
}

void TrackListPage::OnLeaving(const platform::NavigationEventArgs&) {
    // A closed player has nothing to show, and rootFrame may return null.
    if (MediaPlayerHelper::CurrentState() != platform::MediaPlayerState::Closed)
        if (MediaPlayerControl* player = MediaPlayerControl::rootFrame())
            player->setVisibility(platform::Visibility::Visible);
}

} // namespace Zandole
