#include "GroupAudioPage.h"

namespace Zandole {

QUrl GroupAudioPage::viewSource() const { return QUrl(QStringLiteral("qrc:/qt/qml/Zandole/Pages/AudioPages/GroupAudioPage.qml")); }

void GroupAudioPage::OnNavigatedTo(const platform::NavigationEventArgs&) {
}

} // namespace Zandole
