#include "SearchAudio.h"

namespace Zandole {

QUrl SearchAudio::viewSource() const { return QUrl(QStringLiteral("qrc:/qt/qml/Zandole/Pages/AudioPages/SearchAudio.qml")); }

void SearchAudio::OnNavigatedTo(const platform::NavigationEventArgs&) {
}

} // namespace Zandole
