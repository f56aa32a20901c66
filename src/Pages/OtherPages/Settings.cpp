#include "Settings.h"

namespace Zandole {

QUrl Settings::viewSource() const { return QUrl(QStringLiteral("qrc:/qt/qml/Zandole/Pages/OtherPages/Settings.qml")); }

void Settings::OnNavigatedTo(const platform::NavigationEventArgs&) {
}

} // namespace Zandole
