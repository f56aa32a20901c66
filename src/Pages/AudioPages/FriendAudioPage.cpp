/*
 * Supplies the friend-specific parts of the shared owner page: the uid for requests, the name for
 * the menu title and the source handler.
 */
#include "FriendAudioPage.h"

namespace Zandole {

namespace {

SDK::Data::Friends recordOf(const QVariant& record) {
    return record.canConvert<SDK::Data::Friends>() ? record.value<SDK::Data::Friends>() : SDK::Data::Friends{};
}

} // namespace

QUrl FriendAudioPage::viewSource() const { return QUrl(QStringLiteral("qrc:/qt/qml/Zandole/Pages/AudioPages/FriendAudioPage.qml")); }

QString FriendAudioPage::OwnerId(const QVariant& record) const { return recordOf(record).uid.value_or(QString()); }

QString FriendAudioPage::OwnerName(const QVariant& record) const { return recordOf(record).name.value_or(QString()); }

void FriendAudioPage::AttachSourceHandler() {
    // Called through attachListHandlers, whose flag stops a second connection that would start two
    // loads per selection.
    connect(&SourceList, &platform::ListViewState::SelectedIndexChanged, this, &FriendAudioPage::SourceComboBox_SelectionChanged);
}

} // namespace Zandole
