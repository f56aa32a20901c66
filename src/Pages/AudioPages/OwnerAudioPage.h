#pragma once

#include "Pages/TrackListPage.h"
#include "service/Constants.h"
#include "service/XmlExtractHelper.h"

#include <QQmlEngine>

namespace Zandole {

// The audio of one owner, a friend or a group, given as the navigation record: the
// owner's recordings (all, or one album) or the tracks of the owner's wall, grouped by
// post. The friend's and the group's pages differ only in the record, the menu entry
// and the names of their handlers.
class OwnerAudioPage : public TrackListPage {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(Zandole::AudioListElement* MyAudioList READ myAudioList CONSTANT)
    Q_PROPERTY(platform::TextBlock* SourceButton READ sourceButton CONSTANT)
    Q_PROPERTY(platform::SplitViewState* ContentSplit READ contentSplit CONSTANT)
    Q_PROPERTY(platform::ListViewState* SourceList READ sourceList CONSTANT)
    Q_PROPERTY(platform::ListViewState* AlbumList READ albumList CONSTANT)
    Q_PROPERTY(int source READ sourceValue NOTIFY sourceChanged)

public:
    OwnerAudioPage();

    // The record of the navigation (a friend's or a group's).
    QVariant navParam;
    // The owner's recordings (audio) or wall; audio when the page is made.
    audioSource source = audioSource::audio;

    platform::TextBlock SourceButton;
    platform::SplitViewState ContentSplit;
    // Entry 0 the owner's recordings, entry 1 the wall.
    platform::ListViewState SourceList;
    // The owner's albums ("все" first); enabled only while the source is audio.
    platform::ListViewState AlbumList;

    AudioListElement& MyAudioList() { return TrackList(); }

    // The albums behind AlbumList's items; none while the album list is not loaded.
    const std::optional<SDK::XmlExtractHelper::AlbumList>& Albums() const { return m_albums; }

    // The owner id for requests and the name of a navigation record; empty texts for
    // a value that is no record of this page.
    virtual QString OwnerId(const QVariant& record) const = 0;
    virtual QString OwnerName(const QVariant& record) const = 0;

    // The load of `record`'s tracks, with an album identifier or none (all tracks);
    // not awaited by its callers. Only the load begun last shows its result.
    void GetAudioListSource(const QVariant& record, const platform::OptionalText& album);
    // Fills AlbumList with `owner`'s albums once (after a wait of 1 ms) and attaches
    // the list handlers.
    QFuture<void> LoadAlbum(const QString& owner);

    void AlbumList_SelectionChanged();
    Q_INVOKABLE void SourceButton_Click();

    bool IsGroupedList() const override { return source != audioSource::audio; }

    static inline const QString audioButtonPrefix = QStringLiteral("аудиозаписи, ");
    static inline const QString wallButtonText = QStringLiteral("стена");

signals:
    void sourceChanged();

protected:
    // The source selection handler: entry 0 loads the recordings of the album selected
    // in AlbumList, entry 1 the wall.
    void ChooseSource();
    // Attaches the page's source selection handler to SourceList.
    virtual void AttachSourceHandler() = 0;
    virtual int MenuIndex() const = 0;

    void PrepareNavigation(const platform::NavigationEventArgs& e) override;
    void SelectMenuEntry() override;
    void StartLoad(const platform::NavigationEventArgs& e) override;

private:
    void continueLoad(int generation, const QString& owner, const platform::OptionalText& album);
    void fillAlbums(const QString& owner);
    void attachListHandlers();
    // The album selected in AlbumList; null when no album record stands there.
    const SDK::Data::Album* selectedAlbum() const;
    void loadAlbum(const SDK::Data::Album* album);
    void setSource(audioSource value);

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
