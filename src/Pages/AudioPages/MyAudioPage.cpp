/*
 * Loads the signed-in user's recordings, bookmarks, news or wall and shows them on the page. A
 * load is a chain: the album wait, the saved local tracks on the first load of the process, then
 * the request on a worker, with the result handed to ShowFetchResult on the UI thread. Every
 * continuation in that chain first checks that the page still exists and that its load number is
 * current, so a newer load silences older ones. Choosing a source or an album starts the same
 * chain again.
 */
#include "MyAudioPage.h"

#include "Pages/AudioPages/FriendAudioPage.h"
#include "Pages/AudioPages/GroupAudioPage.h"
#include "Pages/AudioPages/PopularPage.h"
#include "Pages/AudioPages/RecomendedPage.h"
#include "Pages/AudioPages/SavedPage.h"
#include "Pages/AudioPages/SearchAudio.h"
#include "Pages/OtherPages/FriendsPage.h"
#include "Pages/OtherPages/GroupsPage.h"
#include "playback/DownloadTrackHelper.h"
#include "service/GetXmlDataHelper.h"
#include "service/Lists.h"
#include "service/UserData.h"
#include "service/XmlSerializeHelper.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent>
#include <malloc.h>

namespace Zandole {

using SDK::GetXmlDataHelper;
using SDK::XmlExtractHelper;
using SDK::Data::AudioTrackList;

MyAudioPage::MyAudioPage()
    : AlbumSourcePage({QStringLiteral("Аудиозаписи"), QStringLiteral("Закладки"), QStringLiteral("Новости"),
                       QStringLiteral("Стена")}) {}

QUrl MyAudioPage::viewSource() const { return QUrl(QStringLiteral("qrc:/qt/qml/Zandole/Pages/AudioPages/MyAudioPage.qml")); }

// The index must be 0 to 3, as it is not checked here. The order has to match the entries given to
// the constructor and the button texts in SourceList_SelectionChanged: entry 2 is the news in all
// three.
audioSource MyAudioPage::sourceAt(int index) {
    static constexpr audioSource order[] = {audioSource::audio, audioSource::marks, audioSource::news, audioSource::wall};
    return order[index];
}

// --- Navigation ---

void MyAudioPage::PrepareNavigation(const platform::NavigationEventArgs&) {
    // The own audio page is always the bottom of the content frame's history.
    if (Frame())
        Frame()->ClearBackStack();
    frameOf<FriendAudioPage>().reset();
    frameOf<GroupAudioPage>().reset();
    frameOf<PopularPage>().reset();
    frameOf<RecomendedPage>().reset();
    frameOf<SavedPage>().reset();
    frameOf<SearchAudio>().reset();
    frameOf<FriendsPage>().reset();
    frameOf<GroupsPage>().reset();
    // The pages just dropped go once control returns to the loop; what the allocator
    // holds free is given back then as well.
    QTimer::singleShot(0, QCoreApplication::instance(), [] { malloc_trim(0); });
}

void MyAudioPage::SelectMenuEntry() { SelectMenu(0, QStringLiteral("МОИ АУДИОЗАПИСИ")); }

void MyAudioPage::StartLoad(const platform::NavigationEventArgs&) { GetAudioListSource(std::nullopt); }

// --- Load ---

TrackListPage::Fetch MyAudioPage::fetchFor(audioSource from, const platform::OptionalText& album) const {
    // Read on the calling thread and copied into the closures, so the worker does not touch
    // UserData and a request keeps the user it was made for.
    const QString user = SDK::UserData::userId().value_or(QString());
    switch (from) {
    case audioSource::audio:
        return [user, album] { return XmlExtractHelper::AudioExtract(GetXmlDataHelper::GetAudioContent(user, album)); };
    case audioSource::marks:
        return [] { return XmlExtractHelper::ExtractAudioPost(GetXmlDataHelper::GetMarksPostContent()); };
    case audioSource::news:
        return [] { return XmlExtractHelper::ExtractAudioNews(GetXmlDataHelper::GetNewsPostContent()); };
    case audioSource::wall:
        return [user] { return XmlExtractHelper::ExtractAudioPost(GetXmlDataHelper::GetWallPostContent(user)); };
    }
    // A value outside the four sources sends no request and gives no list, the same form as a
    // failed fetch.
    return [] { return std::optional<AudioTrackList>(); };
}

void MyAudioPage::GetAudioListSource(const platform::OptionalText& album) {
    // Taken before the album wait, so that a source picked during the wait outdates this load. Its
    // continuation then reports false instead of clearing the list the newer load is about to
    // fill.
    const int generation = BeginLoad();
    // The continuations run on the UI thread while the page lives (a page opened anew
    // drops the old instance whose load may still run).
    // The album wait finishes on the UI thread, so its continuation runs there as it
    // finishes; it needs no context, which the application's teardown could take away.
    LoadAlbum().then(QtFuture::Launch::Sync, [this, self = QPointer(this), generation, album] {
        if (!self)
            return;
        if (!IsCurrentLoad(generation)) {
            emit loadFinished(false);
            return;
        }
        audioList->AudioTracks().clear();
        // The list may still be bound to the grouped view of an earlier source, so it is pointed
        // back at the flat list.
        MyAudioList().AudioList.setItemsSource(&audioList->AudioTracks());
        ShowLoadStart();
        // The first load waits for the saved tracks to be read. A load that finds the flag set
        // goes on at once, even if that reading is still under way.
        QFuture<void> localData = loadDataTest ? QtFuture::makeReadyFuture() : LoadLocalData();
        // Copied because the user can change the source while the request runs; the request, the
        // shared list and the grouping must all follow the same source.
        const audioSource from = source;
        const Fetch fetch = fetchFor(from, album);
        localData.then(QCoreApplication::instance(), [this, self, generation, from, fetch] {
            if (!self)
                return;
            if (!IsCurrentLoad(generation)) {
                emit loadFinished(false);
                return;
            }
            QtConcurrent::run(fetch)
                .then(QCoreApplication::instance(), [this, self, generation, from](const std::optional<AudioTrackList>& tracks) {
                    if (!self)
                        return;
                    if (!IsCurrentLoad(generation)) {
                        emit loadFinished(false);
                        return;
                    }
                    // The shared list mirrors the latest recordings load: with an album chosen it
                    // holds that album's tracks, and after a failed fetch it is empty.
                    if (from == audioSource::audio)
                        Data::Lists::MyAudio().assign(tracks.value_or(AudioTrackList{}));
                    ShowFetchResult(generation, tracks,
                                    {.grouped = from != audioSource::audio, .headerOnEmpty = true});
                });
        });
    });
}

QFuture<void> MyAudioPage::LoadAlbum() {
    return LoadAlbums([] { return SDK::UserData::userId().value_or(QString()); });
}

void MyAudioPage::AttachSourceHandler() {
    connect(&SourceList, &platform::ListViewState::SelectedIndexChanged, this, &MyAudioPage::SourceList_SelectionChanged);
}

QFuture<void> MyAudioPage::LoadLocalData() {
    // Set before the worker starts, so that two loads begun at once read the list once.
    loadDataTest = true;
    return QtConcurrent::run([] {
               // An exception leaving the worker would skip the continuations, and the page's own
               // load with them. Swallowing it leaves LocalTracks as it was and lets both the
               // downloads and the request go on.
               try {
                   AudioTrackList saved = SDK::XmlSerializeHelper::XmlDeserialize();
                   for (const auto& record : saved) {
                       auto file = record->localUri ? std::make_shared<platform::StorageFile>(*record->localUri) : nullptr;
                       if (file && file->Exists()) {
                           record->file = file;
                           record->length = file->Size();
                       } else {
                           // A track without a path, or whose file is gone, stays in the list but
                           // no longer counts as local.
                           record->file = nullptr;
                           record->setLocalStatus(false);
                       }
                   }
                   Data::Lists::LocalTracks().assign(std::move(saved));
               } catch (...) {
               }
           })
        .then(QCoreApplication::instance(), [] { GetDownloads(); });
}

void MyAudioPage::GetDownloads() { Helpers::DownloadTrackHelper::ResumeSavedDownloads(); }

// --- Source and album ---

void MyAudioPage::SourceList_SelectionChanged() {
    const int index = SourceList.SelectedIndex();
    // An index of -1 means that nothing is selected; the source and the list then stay as they
    // are.
    if (index < 0 || index > 3)
        return;
    setSource(sourceAt(index));
    if (index == 0) {
        AlbumList.setIsEnabled(true);
        // Reloads the album still selected from before the switch to another source, or all tracks
        // when the album list did not load. loadAlbum also sets the button text.
        loadAlbum(selectedAlbum());
        return;
    }
    // Entry 0 is a filler that keeps the texts aligned with the list index, since the recordings
    // have returned above.
    static const QString texts[] = {QString(), QStringLiteral("закладки"), QStringLiteral("новости"), QStringLiteral("стена")};
    AlbumList.setIsEnabled(false);
    progressRing.setIsActive(true);
    GetAudioListSource(std::nullopt);
    SourceButton.setText(texts[index]);
}

} // namespace Zandole
