#pragma once

#include "AlbumSourcePage.h"

#include <QQmlEngine>
#include <atomic>

namespace Zandole {

// The own audio page: the signed-in user's own recordings (all, or one album), or the
// tracks of the user's bookmarked posts, news feed or wall, the post sources grouped by
// post. The first page of the content frame; opening it clears the frame's history and
// the other list pages' caches. The first load of the process reads the saved-tracks
// list and resumes the downloads of the last run.
class MyAudioPage : public AlbumSourcePage {
    Q_OBJECT
    QML_ANONYMOUS

public:
    MyAudioPage();
    QUrl viewSource() const override;

    // Set once the saved-tracks list has begun loading in this process.
    static inline std::atomic<bool> loadDataTest{false};

    CollectionViewSource& MyListColl() { return ListColl(); }

    // The source of SourceList entry `index` (the news feed is entry 2, the wall 3).
    static audioSource sourceAt(int index);
    // The load, with an album identifier or none; not awaited by its callers.
    void GetAudioListSource(const platform::OptionalText& album);
    // LoadAlbums with the user's albums.
    QFuture<void> LoadAlbum();
    // Once per process: the saved-tracks list with its files, then GetDownloads.
    QFuture<void> LoadLocalData();
    // The resumption of the downloads of the last run; not awaited.
    static void GetDownloads();

    void SourceList_SelectionChanged();

protected:
    void PrepareNavigation(const platform::NavigationEventArgs& e) override;
    void SelectMenuEntry() override;
    void StartLoad(const platform::NavigationEventArgs& e) override;
    void AttachSourceHandler() override;
    void LoadRecordings(const platform::OptionalText& album) override { GetAudioListSource(album); }

private:
    TrackListPage::Fetch fetchFor(audioSource source, const platform::OptionalText& album) const;
};

} // namespace Zandole
