#pragma once

#include "OwnerAudioPage.h"

#include <QQmlEngine>

namespace Zandole {

// The audio of one group, opened with its `Groups` record: its recordings or its wall.
class GroupAudioPage : public OwnerAudioPage {
    Q_OBJECT
    QML_ANONYMOUS

public:
    GroupAudioPage() = default;
    QUrl viewSource() const override;

    // The collection view source of the wall view.
    CollectionViewSource& GropsListColl() { return ListColl(); }

    // Requests use the group's gid in the negative owner form.
    QString OwnerId(const QVariant& record) const override;
    QString OwnerName(const QVariant& record) const override;

    void SourceList_SelectionChanged() { ChooseSource(); }

protected:
    void AttachSourceHandler() override;
    int MenuIndex() const override { return 5; }
};

} // namespace Zandole
