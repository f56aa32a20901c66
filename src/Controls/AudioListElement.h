#pragma once

#include "SubListView.h"
#include "platform/Elements.h"

#include <QPointF>
#include <QQmlEngine>

namespace Zandole {

// The row menu of a track list: open or closed, the point it opens at, and the row it
// was opened on (its data context).
class MenuFlyoutState : public platform::UIElement {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool open READ isOpen WRITE setOpen NOTIFY openChanged)
    Q_PROPERTY(int row READ row NOTIFY openChanged)
    Q_PROPERTY(QPointF position READ position NOTIFY openChanged)
    Q_PROPERTY(QObject* dataContext READ dataContextObject NOTIFY openChanged)

public:
    using platform::UIElement::UIElement;

    void ShowAt(int row, const AudioTracksPtr& dataContext, QPointF position);
    void Hide() { setOpen(false); }
    bool isOpen() const { return m_open; }
    void setOpen(bool open);
    int row() const { return m_row; }
    QPointF position() const { return m_position; }
    // The record of the row the menu was opened on; null before the first opening.
    const AudioTracksPtr& DataContext() const { return m_dataContext; }

signals:
    void openChanged();

private:
    QObject* dataContextObject() const { return m_dataContext.get(); }

    bool m_open = false;
    int m_row = -1;
    QPointF m_position;
    AudioTracksPtr m_dataContext;
};

// The track list control of the track list pages: a list of track records with
// everything the user does with a track there. A tap plays the list from the tapped
// track; the row menu plays, adds or removes, downloads or cancels, searches by artist
// and enters the selection mode, in which the command bar plays or downloads several
// tracks at once.
//
// The view (Controls/AudioListElementView.qml) calls the handlers with the view row of
// the element that raised them; the handlers look the record up in AudioList, so no
// record pointer crosses into QML and back.
class AudioListElement : public platform::UIElement {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(Zandole::SubListView* AudioList READ audioList CONSTANT)
    Q_PROPERTY(Zandole::MenuFlyoutState* AudioFlyout READ audioFlyout CONSTANT)
    Q_PROPERTY(platform::UIElement* AudioCommandBar READ audioCommandBar CONSTANT)

public:
    explicit AudioListElement(QObject* parent = nullptr);

    SubListView AudioList;
    MenuFlyoutState AudioFlyout;
    platform::UIElement AudioCommandBar;

    // Plays the list shown by AudioList from `track`; nothing for a track without an
    // address. A failure shows the play list notice and leaves the new play list at
    // its first item, not started.
    void SetPlayList(const AudioTracksPtr& track);

    // Row handlers; `row` is the view row of the element that raised the event.
    Q_INVOKABLE void AudioList_ItemClick(int row);
    Q_INVOKABLE void AudioDataGrid_RightTapped(int row, double x, double y);
    // Pointer movement over the row.
    Q_INVOKABLE void AudioDataGrid_PointerReleased(int row);
    Q_INVOKABLE void AudioDataGrid_PointerExited(int row);
    // The row's add button.
    Q_INVOKABLE void AddTrack_Click(int row);
    // The row's download button.
    Q_INVOKABLE void DowloadFlyoutTracks_Click(int row);
    // Menu items; they act on the record the menu was opened on, wherever its row is
    // now (the list can change while the menu is open).
    Q_INVOKABLE void FlyoutAddTrack_Click();
    Q_INVOKABLE void FlyoutDowloadTracks_Click();
    Q_INVOKABLE void StartPlaybcak_Click();
    Q_INVOKABLE void SearchByArtist_Click();
    Q_INVOKABLE void SelectButton_Click();
    // Command bar.
    Q_INVOKABLE void CancleSelectMode_Click();
    Q_INVOKABLE void Play_Click();
    Q_INVOKABLE void DowloadTracks_Click();
    Q_INVOKABLE void SelectAllButton_Click();

    // Shared with the player page: add `track` to the user's list or remove it, with
    // blocking requests and a notice of the outcome.
    static void AddOrRemoveTrack(const AudioTracksPtr& track);
    // Shared with the player page: the search page with `track`'s artist.
    static void SearchByArtist(const AudioTracksPtr& track);

    // The notice texts.
    static inline const QString playListError = QStringLiteral("Ошибка добавления плейлиста, попробуте позже.");
    static QString addedText(const QString& title) { return QStringLiteral("%1 - успешно добавлен!").arg(title); }
    static QString addFailedText(const QString& title) { return QStringLiteral("При добалении %1 произошла ошибка!").arg(title); }
    static QString deletedText(const QString& title) { return QStringLiteral("%1 - успешно удалён!").arg(title); }
    static QString deleteFailedText(const QString& title) { return QStringLiteral("При удалении %1 произошла ошибка!").arg(title); }

private:
    void playList(const AudioTracksPtr& track);
    void leaveSelectionMode();
    void downloadOrCancel(const AudioTracksPtr& rowTrack);
    void cancelDownload(const AudioTracksPtr& track);
    void downloadSelected();
    bool selecting() const { return AudioList.isMultipleSelection(); }

    SubListView* audioList() { return &AudioList; }
    MenuFlyoutState* audioFlyout() { return &AudioFlyout; }
    platform::UIElement* audioCommandBar() { return &AudioCommandBar; }
};

} // namespace Zandole
