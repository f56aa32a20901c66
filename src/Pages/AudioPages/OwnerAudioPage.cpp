#include "OwnerAudioPage.h"

#include "service/GetXmlDataHelper.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPointer>
#include <QtConcurrent>

namespace Zandole {

using SDK::GetXmlDataHelper;
using SDK::XmlExtractHelper;
using SDK::Data::AudioTrackList;

namespace {

// The request and parser of `source` for `owner`; nothing is fetched for a source
// these pages do not offer.
TrackListPage::Fetch fetchFor(audioSource source, const QString& owner, const platform::OptionalText& album) {
    switch (source) {
    case audioSource::audio:
        return [owner, album] { return XmlExtractHelper::AudioExtract(GetXmlDataHelper::GetAudioContent(owner, album)); };
    case audioSource::wall:
        return [owner] { return XmlExtractHelper::ExtractAudioPost(GetXmlDataHelper::GetWallPostContent(owner)); };
    default:
        return [] { return std::optional<AudioTrackList>(AudioTrackList{}); };
    }
}

} // namespace

// SourceList: entry 0 the owner's recordings, entry 1 the wall.
OwnerAudioPage::OwnerAudioPage() : AlbumSourcePage({QStringLiteral("Аудиозаписи"), QStringLiteral("Стена")}) {}

// --- Navigation ---

void OwnerAudioPage::PrepareNavigation(const platform::NavigationEventArgs& e) { navParam = e.Parameter; }

void OwnerAudioPage::SelectMenuEntry() { SelectMenu(MenuIndex(), QLocale().toUpper(OwnerName(navParam))); }

void OwnerAudioPage::StartLoad(const platform::NavigationEventArgs&) { GetAudioListSource(navParam, std::nullopt); }

// --- Load ---

void OwnerAudioPage::GetAudioListSource(const QVariant& record, const platform::OptionalText& album) {
    const int generation = BeginLoad();
    const QString owner = OwnerId(record);
    // Continuations run in the application's context with a guard: the page may be
    // released while a load is under way.
    QPointer<OwnerAudioPage> page(this);
    // The album wait finishes on the UI thread, so its continuation runs there as it
    // finishes; it needs no context, which the application's teardown could take away.
    LoadAlbum(owner).then(QtFuture::Launch::Sync, [page, generation, owner, album] {
        if (page)
            page->continueLoad(generation, owner, album);
    });
}

void OwnerAudioPage::continueLoad(int generation, const QString& owner, const platform::OptionalText& album) {
    if (!IsCurrentLoad(generation)) {
        emit loadFinished(false);
        return;
    }
    audioList->AudioTracks().clear();
    MyAudioList().AudioList.setItemsSource(&audioList->AudioTracks());
    ShowLoadStart();
    const audioSource from = source;
    QPointer<OwnerAudioPage> page(this);
    QtConcurrent::run(fetchFor(from, owner, album))
        .then(QCoreApplication::instance(), [page, generation, from](const std::optional<AudioTrackList>& tracks) {
            if (!page)
                return;
            // A load begun after this one shows its own result; ShowFetchResult drops
            // this one then.
            page->ShowFetchResult(generation, tracks,
                                  {.grouped = from != audioSource::audio, .headerOnEmpty = true, .headerOnFailure = true});
        });
}

QFuture<void> OwnerAudioPage::LoadAlbum(const QString& owner) {
    return LoadAlbums([owner] { return owner; });
}

// --- Source ---

void OwnerAudioPage::ChooseSource() {
    switch (SourceList.SelectedIndex()) {
    case 0:
        AlbumList.setIsEnabled(true);
        setSource(audioSource::audio);
        loadAlbum(selectedAlbum());
        break;
    case 1:
        AlbumList.setIsEnabled(false);
        progressRing.setIsActive(true);
        setSource(audioSource::wall);
        SourceButton.setText(wallButtonText);
        GetAudioListSource(navParam, std::nullopt);
        break;
    default:
        break;
    }
}

} // namespace Zandole
