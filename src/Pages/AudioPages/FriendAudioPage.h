#pragma once

#include "OwnerAudioPage.h"

#include <QQmlEngine>

namespace Zandole {

// The audio of one friend, opened with its `Friends` record: its recordings or its wall.
class FriendAudioPage : public OwnerAudioPage {
    Q_OBJECT
    QML_ANONYMOUS

public:
    FriendAudioPage() = default;
    QUrl viewSource() const override;

    // The collection view source of the wall view.
    CollectionViewSource& FriendsListColl() { return ListColl(); }

    // Requests use the friend's uid.
    QString OwnerId(const QVariant& record) const override;
    QString OwnerName(const QVariant& record) const override;

    void SourceComboBox_SelectionChanged() { ChooseSource(); }

protected:
    void AttachSourceHandler() override;
    int MenuIndex() const override { return 4; }
};

} // namespace Zandole
