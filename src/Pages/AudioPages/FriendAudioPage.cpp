#include "FriendAudioPage.h"

namespace Zandole {

QUrl FriendAudioPage::viewSource() const { return QUrl(QStringLiteral("qrc:/qt/qml/Zandole/Pages/AudioPages/FriendAudioPage.qml")); }

void FriendAudioPage::OnNavigatedTo(const platform::NavigationEventArgs&) {
}

} // namespace Zandole
