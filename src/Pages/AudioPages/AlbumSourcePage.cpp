#include "AlbumSourcePage.h"

#include "service/GetXmlDataHelper.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPromise>
#include <QTimer>

namespace Zandole {

using SDK::GetXmlDataHelper;
using SDK::XmlExtractHelper;

AlbumSourcePage::AlbumSourcePage(const QStringList& sources) {
    SourceList.setItemsSource(sources);
    SourceList.setSelectedIndex(0);
    SourceButton.setText(audioButtonPrefix + allTracksTitle);
}

// --- Album list ---

QFuture<void> AlbumSourcePage::LoadAlbums(std::function<QString()> owner) {
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    // The timer belongs to the application, not the page: a page gone before it fires
    // still finishes the promise, so its continuations see a finished future instead of
    // one abandoned while nothing can receive it.
    QTimer::singleShot(1, QCoreApplication::instance(), [self = QPointer(this), done, owner = std::move(owner)] {
        if (self)
            self->fillAlbums(owner());
        done->finish();
    });
    return done->future();
}

void AlbumSourcePage::fillAlbums(const QString& owner) {
    if (AlbumList.ItemsSource().isValid())
        return;
    // A blocking request on the UI thread; a failed or unreadable reply leaves the list
    // without items, and the next load asks again.
    m_albums = XmlExtractHelper::AlbomsExtract(GetXmlDataHelper::GetAlbomID(owner));
    if (m_albums) {
        QStringList titles;
        for (const SDK::Data::Album& album : *m_albums)
            titles.append(album.title.value_or(QString()));
        AlbumList.setItemsSource(titles);
    }
    attachListHandlers();
}

void AlbumSourcePage::attachListHandlers() {
    if (!m_sourceHandlerAttached) {
        AttachSourceHandler();
        m_sourceHandlerAttached = true;
    }
    // Selecting the first album of an empty album list fails, and the album handler
    // is then left for a later load.
    if (!m_albums || m_albums->isEmpty())
        return;
    // Selected before the handler is attached, so that selecting "все" loads nothing.
    AlbumList.setSelectedIndex(0);
    if (!m_albumHandlerAttached) {
        connect(&AlbumList, &platform::ListViewState::SelectedIndexChanged, this,
                &AlbumSourcePage::AlbumList_SelectionChanged);
        m_albumHandlerAttached = true;
    }
}

// --- Source and album ---

const SDK::Data::Album* AlbumSourcePage::selectedAlbum() const {
    const int index = AlbumList.SelectedIndex();
    if (!m_albums || index < 0 || index >= m_albums->size())
        return nullptr;
    return &m_albums->at(index);
}

void AlbumSourcePage::setSource(audioSource value) {
    source = value;
    emit sourceChanged();
}

void AlbumSourcePage::loadAlbum(const SDK::Data::Album* album) {
    progressRing.setIsActive(true);
    // Without an album record (the album list did not load) all tracks are loaded.
    LoadRecordings(album ? album->id : std::nullopt);
    SourceButton.setText(audioButtonPrefix + (album ? album->title.value_or(QString()) : allTracksTitle));
}

void AlbumSourcePage::AlbumList_SelectionChanged() {
    if (source != audioSource::audio)
        return;
    if (const SDK::Data::Album* album = selectedAlbum())
        loadAlbum(album);
}

void AlbumSourcePage::SourceButton_Click() { ContentSplit.setIsPaneOpen(true); }

} // namespace Zandole
