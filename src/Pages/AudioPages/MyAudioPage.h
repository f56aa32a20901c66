#pragma once

#include "Pages/TrackListPage.h"
#include "service/Constants.h"
#include "service/XmlExtractHelper.h"

#include <QQmlEngine>
#include <atomic>

namespace Zandole {

// The own audio page: the signed-in user's own recordings (all, or one album), or the
// tracks of the user's bookmarked posts, news feed or wall, the post sources grouped by
// post. The first page of the content frame; opening it clears the frame's history and
// the other list pages' caches. The first load of the process reads the saved-tracks
// list and resumes the downloads of the last run.
class MyAudioPage : public TrackListPage {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(Zandole::AudioListElement* MyAudioList READ myAudioList CONSTANT)
    Q_PROPERTY(platform::TextBlock* SourceButton READ sourceButton CONSTANT)
    Q_PROPERTY(platform::SplitViewState* ContentSplit READ contentSplit CONSTANT)
    Q_PROPERTY(platform::ListViewState* SourceList READ sourceList CONSTANT)
    Q_PROPERTY(platform::ListViewState* AlbumList READ albumList CONSTANT)
    Q_PROPERTY(int source READ sourceValue NOTIFY sourceChanged)

public:
    MyAudioPage();
    QUrl viewSource() const override;

    // The source shown; audio when the page is made.
    audioSource source = audioSource::audio;
    // Set once the saved-tracks list has begun loading in this process.
    static inline std::atomic<bool> loadDataTest{false};

    platform::TextBlock SourceButton;
    platform::SplitViewState ContentSplit;
    // The four sources, in the order of sourceAt.
    platform::ListViewState SourceList;
    // The user's albums ("все" first); enabled only while the source is audio.
    platform::ListViewState AlbumList;

    AudioListElement& MyAudioList() { return TrackList(); }
    CollectionViewSource& MyListColl() { return ListColl(); }

    // The source of SourceList entry `index` (the news feed is entry 2, the wall 3).
    static audioSource sourceAt(int index);
    // The albums behind AlbumList's items; none while the album list is not loaded.
    const std::optional<SDK::XmlExtractHelper::AlbumList>& Albums() const { return m_albums; }

    // The load, with an album identifier or none; not awaited by its callers.
    void GetAudioListSource(const platform::OptionalText& album);
    // Fills AlbumList once (after a wait of 1 ms) and attaches the list handlers.
    QFuture<void> LoadAlbum();
    // Once per process: the saved-tracks list with its files, then GetDownloads.
    QFuture<void> LoadLocalData();
    // The resumption of the downloads of the last run; not awaited.
    static void GetDownloads();

    void SourceList_SelectionChanged();
    void AlbumList_SelectionChanged();
    Q_INVOKABLE void SourceButton_Click();

    bool IsGroupedList() const override { return source != audioSource::audio; }

    static inline const QString audioButtonPrefix = QStringLiteral("аудиозаписи, ");

signals:
    void sourceChanged();

protected:
    void PrepareNavigation(const platform::NavigationEventArgs& e) override;
    void SelectMenuEntry() override;
    void StartLoad(const platform::NavigationEventArgs& e) override;

private:
    void fillAlbums();
    void attachListHandlers();
    // The album selected in AlbumList; none when no album record stands there.
    const SDK::Data::Album* selectedAlbum() const;
    void loadAlbum(const SDK::Data::Album* album);
    TrackListPage::Fetch fetchFor(audioSource source, const platform::OptionalText& album) const;

    AudioListElement* myAudioList() { return &TrackList(); }
    platform::TextBlock* sourceButton() { return &SourceButton; }
    platform::SplitViewState* contentSplit() { return &ContentSplit; }
    platform::ListViewState* sourceList() { return &SourceList; }
    platform::ListViewState* albumList() { return &AlbumList; }
    int sourceValue() const { return static_cast<int>(source); }

    std::optional<SDK::XmlExtractHelper::AlbumList> m_albums;
    bool m_sourceHandlerAttached = false;
    bool m_albumHandlerAttached = false;
};

} // namespace Zandole
