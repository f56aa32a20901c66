#include "PlayerPage.h"

#include "Pages/OtherPages/MainPage.h"

namespace Zandole {

QUrl PlayerPage::viewSource() const { return QUrl(QStringLiteral("qrc:/qt/qml/Zandole/Pages/PlayerPage.qml")); }

void PlayerPage::OnNavigatedTo(const platform::NavigationEventArgs&) {
    if (MainPage* shell = MainPage::rootMainPage())
        shell->ViewModel.GetSelected(6, QStringLiteral("СЕЙЧАС ИГРАЕТ"));
}

} // namespace Zandole
