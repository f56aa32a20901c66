/*
 * Runs one query against the catalogue and the user's own list and lets two buttons switch the
 * single list view between the results. Each result list has its own helper, audioList for the
 * catalogue and myAudio for the own list. GetAudioListSource does both searches in one worker task
 * and passes them with the load number to ShowSearchResult, which prepares the catalogue list
 * first and the own list after it. The query is set in PrepareNavigation, ahead of both StartLoad
 * and Restore.
 */
#include "SearchAudio.h"

#include "Pages/PageContinuation.h"
#include "Pages/OtherPages/MainPage.h"
#include "service/Constants.h"
#include "service/GetXmlDataHelper.h"
#include "service/Lists.h"
#include "service/XmlExtractHelper.h"

#include <QtConcurrent>

namespace Zandole {

using Helpers::AudioListHelper;
using SDK::Data::AudioTrackList;
using Strings::Constants;

namespace {

// Two spaces in a row give an empty word: "red  sun" becomes "red", "" and "sun". An empty text
// gives one empty word, not an empty list.
QStringList wordsOf(const QString& text) { return text.split(QLatin1Char(' '), Qt::KeepEmptyParts); }

// Whether any word of `text` is one of `words`; an absent text has no word.
bool hasWord(const platform::OptionalText& text, const QStringList& words) {
    if (!text)
        return false;
    const QStringList own = wordsOf(*text);
    // Whole words are compared with letter case: "Sun" matches "Sun", but neither "sun" nor
    // "Sunny".
    return std::any_of(own.cbegin(), own.cend(), [&words](const QString& word) { return words.contains(word); });
}

} // namespace

SearchAudio::SearchAudio() {
    // The own-list results first, then the catalogue list in place of the base's
    // helper, so that the catalogue list is the most recent one.
    myAudio = makeAudioListHelper();
    audioList = makeAudioListHelper();
    // The view has to be bound again because the helper made by the base has just been replaced.
    MyAudioList().AudioList.setItemsSource(&audioList->AudioTracks());
    // The disabled button marks the list on screen, here the catalogue.
    AllMusicButton.setIsEnabled(false);
}

QUrl SearchAudio::viewSource() const { return QUrl(QStringLiteral("qrc:/qt/qml/Zandole/Pages/AudioPages/SearchAudio.qml")); }

// --- Navigation ---

void SearchAudio::PrepareNavigation(const platform::NavigationEventArgs& e) { searchAudio = e.Parameter.toString(); }

void SearchAudio::StartLoad(const platform::NavigationEventArgs&) {
    GetAudioListSource(searchAudio);
    ShowQueryTitle();
}

void SearchAudio::Restore(const platform::PagePtr& cached) {
    // The title is written when the live page reports that it is restored, or at once if there is
    // no such page. The connection is made before the base call so that a signal sent during that
    // call is not missed, and it is single-shot so that later restores do not reach this instance.
    auto* live = qobject_cast<TrackListPage*>(displayedInstance(cached).get());
    if (live)
        connect(live, &TrackListPage::restored, this, &SearchAudio::ShowQueryTitle, Qt::SingleShotConnection);
    TrackListPage::Restore(cached);
    if (!live)
        ShowQueryTitle();
}

void SearchAudio::ShowQueryTitle() const {
    // The query is shown as typed: nothing in it is a format or a markup.
    if (MainPage* shell = MainPage::rootMainPage())
        shell->ViewModel.setTitle(QLatin1Char('"') + searchAudio + QLatin1Char('"'));
}

// --- Load ---

AudioTrackList SearchAudio::SearchInMyAudio(const QString& query) {
    // One common word is enough. For the query "red sun", a track by "red band" called "old sun"
    // is found through both texts and so is listed twice.
    const QStringList words = wordsOf(query);
    AudioTrackList found;
    for (const AudioTracksPtr& track : Data::Lists::MyAudio().snapshot()) {
        if (hasWord(track->artist, words))
            found.append(track);
        // A track whose artist matched is listed again when its title matches too.
        if (hasWord(track->title, words))
            found.append(track);
    }
    return found;
}

void SearchAudio::GetAudioListSource(const QString& query) {
    const int generation = BeginLoad();
    ProbablyViewInform.setVisibility(platform::Visibility::Collapsed);
    using Results = std::pair<std::optional<AudioTrackList>, AudioTrackList>;
    // The worker owns a copy of the query, as the reference may not outlive this call. The
    // own-list search runs after the request in the same task, so both results arrive together.
    continueOnPage(QtConcurrent::run([query] {
                       std::optional<AudioTrackList> catalogue =
                           SDK::XmlExtractHelper::AudioExtract(SDK::GetXmlDataHelper::GetSearchContent(query));
                       return Results(std::move(catalogue), SearchInMyAudio(query));
                   }),
                   this, [generation](SearchAudio& page, const Results& results) {
                       page.ShowSearchResult(generation, results.first, results.second);
                   });
}

void SearchAudio::ShowSearchResult(int generation, const std::optional<AudioTrackList>& catalogue,
                                   const AudioTrackList& own) {
    if (!IsCurrentLoad(generation)) {
        emit loadFinished(false);
        return;
    }
    // No value means that the fetch or its extraction failed; an empty list means that the
    // catalogue answered with no tracks. The two cases show different texts.
    if (!catalogue) {
        ShowInformation(Constants::errorViewString);
        emit loadFinished(true);
        return;
    }
    if (catalogue->isEmpty()) {
        ShowInformation(catalogueEmptyText);
        HeaderStoryboard.Begin();
        emit loadFinished(true);
        return;
    }
    // The count of the catalogue as fetched: tracks without an address are counted.
    ShuffleText.setText(shuffleText(catalogue->size()));
    // These copies keep both helpers alive through the two asynchronous preparations. The first
    // also lets the check below notice that audioList was replaced.
    const std::shared_ptr<AudioListHelper> all = audioList;
    const std::shared_ptr<AudioListHelper> mine = myAudio;
    auto shown = [generation, all](SearchAudio& page) { return page.IsCurrentLoad(generation) && all == page.audioList; };
    auto failed = [guard = QPointer<SearchAudio>(this)] {
        if (!guard)
            return;
        guard->progressRing.setIsActive(false);
        emit guard->loadFinished(false);
    };
    // The preparations run one after the other, and each is followed by a fresh check because a
    // newer load may have begun meanwhile. The inner chain needs its own failure handler: the
    // outer step does not wait for it, so its errors would not reach the outer one.
    continueOnPage(all->PreparationTrackList(*catalogue, true), this, [shown, mine, own, failed](SearchAudio& page) {
        if (!shown(page)) {
            emit page.loadFinished(false);
            return;
        }
        continueOnPage(mine->PreparationTrackList(own, true), &page, [shown](SearchAudio& page) {
            if (!shown(page)) {
                emit page.loadFinished(false);
                return;
            }
            // The ring stops only here, once both lists are ready to be switched to.
            page.progressRing.setIsActive(false);
            page.HeaderStoryboard.Begin();
            page.AttachHeaderHandler();
            AudioListHelper::SetThick(&page.MyAudioList().AudioList, headerMargin);
            emit page.loadFinished(true);
        }).onFailed(QCoreApplication::instance(), failed);
    }).onFailed(QCoreApplication::instance(), failed);
}

// --- Switching lists ---

void SearchAudio::AllMusicButton_Click() {
    AllMusicButton.setIsEnabled(false);
    YouMusicButton.setIsEnabled(true);
    ShowList(allAudio(), catalogueEmptyText);
}

void SearchAudio::YouMusicButton_Click() {
    YouMusicButton.setIsEnabled(false);
    AllMusicButton.setIsEnabled(true);
    ShowList(*myAudio, ownEmptyText);
}

void SearchAudio::ShowList(AudioListHelper& results, const QString& emptyText) {
    // The panel is hidden first, or the text for an empty list would stay over the other list's
    // tracks.
    ProbablyViewInform.setVisibility(platform::Visibility::Collapsed);
    MyAudioList().AudioList.setItemsSource(&results.AudioTracks());
    // This counts the tracks held by the helper, so it can differ from the fetched count that
    // ShowSearchResult wrote.
    const int n = results.AudioTracks().count();
    ShuffleText.setText(shuffleText(n));
    if (n == 0) {
        ProbablyText.setText(emptyText);
        ProbablyViewInform.setVisibility(platform::Visibility::Visible);
    }
}

} // namespace Zandole
