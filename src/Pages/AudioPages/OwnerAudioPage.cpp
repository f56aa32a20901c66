#include "OwnerAudioPage.h"

#include "service/GetXmlDataHelper.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPointer>
#include <QPromise>
#include <QTimer>
#include <QtConcurrent>

namespace Zandole {

using SDK::GetXmlDataHelper;
using SDK::XmlExtractHelper;
using SDK::Data::AudioTrackList;

namespace {

const QString allTracksTitle = QStringLiteral("все");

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

OwnerAudioPage::OwnerAudioPage() {
    SourceList.setItemsSource(QStringList{QStringLiteral("Аудиозаписи"), QStringLiteral("Стена")});
    SourceList.setSelectedIndex(0);
    SourceButton.setText(audioButtonPrefix + allTracksTitle);
}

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
    LoadAlbum(owner).then(QCoreApplication::instance(), [page, generation, owner, album] {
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
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    // The application's timer, not the page's: a page gone before it fires still
    // finishes the promise (see the own audio page).
    QTimer::singleShot(1, QCoreApplication::instance(), [self = QPointer(this), done, owner] {
        if (self)
            self->fillAlbums(owner);
        done->finish();
    });
    return done->future();
}

void OwnerAudioPage::fillAlbums(const QString& owner) {
    if (AlbumList.ItemsSource().isValid())
        return;
    // A blocking request on the UI thread; a failed or unreadable reply leaves the list
    // without items, and the next load asks again.
    m_albums = XmlExtractHelper::AlbomsExtract(GetXmlDataHelper::GetAlbomID(owner));
    if (m_albums) {
        QStringList titles;
        for (const SDK::Data::Album& albumRecord : *m_albums)
            titles.append(albumRecord.title.value_or(QString()));
        AlbumList.setItemsSource(titles);
    }
    attachListHandlers();
}

void OwnerAudioPage::attachListHandlers() {
    if (!m_sourceHandlerAttached) {
        AttachSourceHandler();
        m_sourceHandlerAttached = true;
    }
    if (!m_albums || m_albums->isEmpty())
        return;
    // Selected before the handler is attached, so that selecting "все" loads nothing.
    AlbumList.setSelectedIndex(0);
    if (!m_albumHandlerAttached) {
        connect(&AlbumList, &platform::ListViewState::SelectedIndexChanged, this,
                &OwnerAudioPage::AlbumList_SelectionChanged);
        m_albumHandlerAttached = true;
    }
}

// --- Source and album ---

const SDK::Data::Album* OwnerAudioPage::selectedAlbum() const {
    const int index = AlbumList.SelectedIndex();
    if (!m_albums || index < 0 || index >= m_albums->size())
        return nullptr;
    return &m_albums->at(index);
}

void OwnerAudioPage::setSource(audioSource value) {
    source = value;
    emit sourceChanged();
}

void OwnerAudioPage::loadAlbum(const SDK::Data::Album* album) {
    progressRing.setIsActive(true);
    // Without an album record (the album list did not load) all tracks are loaded.
    SourceButton.setText(audioButtonPrefix + (album ? album->title.value_or(QString()) : allTracksTitle));
    GetAudioListSource(navParam, album ? album->id : std::nullopt);
}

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

void OwnerAudioPage::AlbumList_SelectionChanged() {
    if (source != audioSource::audio)
        return;
    if (const SDK::Data::Album* album = selectedAlbum())
        loadAlbum(album);
}

void OwnerAudioPage::SourceButton_Click() { ContentSplit.setIsPaneOpen(true); }

} // namespace Zandole
