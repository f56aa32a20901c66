#pragma once

#include "Pages/TrackListPage.h"

#include <QQmlEngine>

namespace Zandole {

// The results of one search query in two lists: the catalogue's tracks for the query,
// and the tracks of the user's own list whose artist or title has one of the query's
// words. The catalogue list is on screen after a load; two buttons switch between the
// lists. The navigation parameter is the query.
class SearchAudio : public TrackListPage {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(Zandole::AudioListElement* MyAudioList READ myAudioList CONSTANT)
    Q_PROPERTY(platform::UIElement* AllMusicButton READ allMusicButton CONSTANT)
    Q_PROPERTY(platform::UIElement* YouMusicButton READ youMusicButton CONSTANT)
    Q_PROPERTY(platform::Storyboard* HideHeaderStoryboard2 READ hideHeaderStoryboard2 CONSTANT)

public:
    SearchAudio();
    QUrl viewSource() const override;

    // The query, the text form of the navigation parameter.
    QString searchAudio;
    // The own-list results; the catalogue list is allAudio (made after this one, so the
    // player marks the playing track in the catalogue list).
    std::shared_ptr<Helpers::AudioListHelper> myAudio;
    Helpers::AudioListHelper& allAudio() { return *audioList; }

    platform::UIElement AllMusicButton;
    platform::UIElement YouMusicButton;
    // The header's hide animation.
    platform::Storyboard& HideHeaderStoryboard2() { return HideHeaderStoryboard; }

    AudioListElement& MyAudioList() { return TrackList(); }

    // The tracks of the user's own list matching `query`, word by word: the query and
    // the artist and title texts are split at every space (empty words included), and
    // words match when they are equal code unit for code unit. A track is listed once
    // for its artist and once more for its title. Runs on a worker task.
    static SDK::Data::AudioTrackList SearchInMyAudio(const QString& query);

    // The load for `query`; returns at once.
    void GetAudioListSource(const QString& query);
    // Shows the result of load `generation` (dropped when a newer load has begun): the
    // catalogue result (none when the request or its reply failed) and the own-list
    // result. loadFinished tells when it is shown.
    void ShowSearchResult(int generation, const std::optional<SDK::Data::AudioTrackList>& catalogue,
                          const SDK::Data::AudioTrackList& own);

    Q_INVOKABLE void AllMusicButton_Click();
    Q_INVOKABLE void YouMusicButton_Click();

    // The header of this page never moves the list's top margin.
    bool IsGroupedList() const override { return false; }

    static inline const QString catalogueEmptyText = QStringLiteral("В каталоге музыки ничего не найдено.");
    static inline const QString ownEmptyText = QStringLiteral("В вашей музыке ничего не найдено.");

protected:
    void PrepareNavigation(const platform::NavigationEventArgs& e) override;
    // The search page leaves the menu selection as it is.
    void SelectMenuEntry() override {}
    void Restore(const platform::PagePtr& cached) override;
    void StartLoad(const platform::NavigationEventArgs& e) override;

private:
    // The query between quotation marks as the shell's header title.
    void ShowQueryTitle() const;
    void ShowList(Helpers::AudioListHelper& results, const QString& emptyText);

    AudioListElement* myAudioList() { return &TrackList(); }
    platform::UIElement* allMusicButton() { return &AllMusicButton; }
    platform::UIElement* youMusicButton() { return &YouMusicButton; }
    platform::Storyboard* hideHeaderStoryboard2() { return &HideHeaderStoryboard; }
};

} // namespace Zandole
