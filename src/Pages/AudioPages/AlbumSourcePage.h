#pragma once

#include "Pages/TrackListPage.h"
#include "service/Constants.h"
#include "service/XmlExtractHelper.h"

#include <QQmlEngine>
#include <functional>
#include <optional>

namespace Zandole {

// A track list page whose source the user picks in a side pane (the own audio page and
// the audio pages of a friend or a group): the source list, and the album list whose
// selection loads one album of the recordings while the source is the recordings. The
// album list is filled on a load until it has items, with a blocking request.
class AlbumSourcePage : public TrackListPage {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(Zandole::AudioListElement* MyAudioList READ myAudioList CONSTANT)
    Q_PROPERTY(platform::TextBlock* SourceButton READ sourceButton CONSTANT)
    Q_PROPERTY(platform::SplitViewState* ContentSplit READ contentSplit CONSTANT)
    Q_PROPERTY(platform::ListViewState* SourceList READ sourceList CONSTANT)
    Q_PROPERTY(platform::ListViewState* AlbumList READ albumList CONSTANT)
    Q_PROPERTY(int source READ sourceValue NOTIFY sourceChanged)

public:
    // `sources` are SourceList's entries, the recordings first.
    explicit AlbumSourcePage(const QStringList& sources);

    // The source shown; audio when the page is made.
    audioSource source = audioSource::audio;

    platform::TextBlock SourceButton;
    platform::SplitViewState ContentSplit;
    platform::ListViewState SourceList;
    // The albums ("все" first); enabled only while the source is audio.
    platform::ListViewState AlbumList;

    AudioListElement& MyAudioList() { return TrackList(); }

    // The albums behind AlbumList's items; none while the album list is not loaded.
    const std::optional<SDK::XmlExtractHelper::AlbumList>& Albums() const { return m_albums; }

    void AlbumList_SelectionChanged();
    Q_INVOKABLE void SourceButton_Click();

    bool IsGroupedList() const override { return source != audioSource::audio; }

    static inline const QString audioButtonPrefix = QStringLiteral("аудиозаписи, ");
    static inline const QString allTracksTitle = QStringLiteral("все");

signals:
    void sourceChanged();

protected:
    // Fills AlbumList with the albums of `owner` (asked when the list is filled) once,
    // after a wait of 1 ms, and attaches the list handlers.
    QFuture<void> LoadAlbums(std::function<QString()> owner);
    // Attaches the page's source selection handler to SourceList.
    virtual void AttachSourceHandler() = 0;
    // The load of the recordings of `album`; none: all of them.
    virtual void LoadRecordings(const platform::OptionalText& album) = 0;

    // The album selected in AlbumList; null when no album record stands there.
    const SDK::Data::Album* selectedAlbum() const;
    // Loads `album` (null: all recordings, the album list did not load) and names it on
    // SourceButton.
    void loadAlbum(const SDK::Data::Album* album);
    void setSource(audioSource value);

private:
    void fillAlbums(const QString& owner);
    void attachListHandlers();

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
