#pragma once

#include "AlbumSourcePage.h"

#include <QQmlEngine>

namespace Zandole {

// The audio of one owner, a friend or a group, given as the navigation record: the
// owner's recordings (all, or one album) or the tracks of the owner's wall, grouped by
// post. The friend's and the group's pages differ only in the record, the menu entry
// and the names of their handlers.
class OwnerAudioPage : public AlbumSourcePage {
    Q_OBJECT
    QML_ANONYMOUS

public:
    OwnerAudioPage();

    // The record of the navigation (a friend's or a group's).
    QVariant navParam;

    // The owner id for requests and the name of a navigation record; empty texts for
    // a value that is no record of this page.
    virtual QString OwnerId(const QVariant& record) const = 0;
    virtual QString OwnerName(const QVariant& record) const = 0;

    // The load of `record`'s tracks, with an album identifier or none (all tracks);
    // not awaited by its callers. Only the load begun last shows its result.
    void GetAudioListSource(const QVariant& record, const platform::OptionalText& album);
    // LoadAlbums with `owner`'s albums.
    QFuture<void> LoadAlbum(const QString& owner);

    static inline const QString wallButtonText = QStringLiteral("стена");

protected:
    // The source selection handler: entry 0 loads the recordings of the album selected
    // in AlbumList, entry 1 the wall.
    void ChooseSource();
    virtual int MenuIndex() const = 0;

    void PrepareNavigation(const platform::NavigationEventArgs& e) override;
    void SelectMenuEntry() override;
    void StartLoad(const platform::NavigationEventArgs& e) override;
    void LoadRecordings(const platform::OptionalText& album) override { GetAudioListSource(navParam, album); }

private:
    void continueLoad(int generation, const QString& owner, const platform::OptionalText& album);
};

} // namespace Zandole
