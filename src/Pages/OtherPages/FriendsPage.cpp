#include "FriendsPage.h"

#include "Pages/OtherPages/MainPage.h"

namespace Zandole {

QUrl FriendsPage::viewSource() const { return QUrl(QStringLiteral("qrc:/qt/qml/Zandole/Pages/OtherPages/FriendsPage.qml")); }

void FriendsPage::OnNavigatedTo(const platform::NavigationEventArgs&) {
    if (MainPage* shell = MainPage::rootMainPage())
        shell->ViewModel.GetSelected(4, QStringLiteral("ДРУЗЬЯ"));
}

} // namespace Zandole
