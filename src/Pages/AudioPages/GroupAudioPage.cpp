/*
 * Supplies the group-specific parts of the shared owner page: the gid for requests, the name for
 * the menu title and the source handler.
 */
#include "GroupAudioPage.h"

namespace Zandole {

namespace {

SDK::Data::Groups recordOf(const QVariant& record) {
    return record.canConvert<SDK::Data::Groups>() ? record.value<SDK::Data::Groups>() : SDK::Data::Groups{};
}

} // namespace

QUrl GroupAudioPage::viewSource() const { return QUrl(QStringLiteral("qrc:/qt/qml/Zandole/Pages/AudioPages/GroupAudioPage.qml")); }

QString GroupAudioPage::OwnerId(const QVariant& record) const { return recordOf(record).gid.value_or(QString()); }

QString GroupAudioPage::OwnerName(const QVariant& record) const { return recordOf(record).name.value_or(QString()); }

void GroupAudioPage::AttachSourceHandler() {
    // Attached even when the album request failed, so the user can still switch to the wall then.
    connect(&SourceList, &platform::ListViewState::SelectedIndexChanged, this, &GroupAudioPage::SourceList_SelectionChanged);
}

} // namespace Zandole
