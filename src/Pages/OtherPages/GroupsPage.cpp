#include "GroupsPage.h"

#include "Pages/OtherPages/MainPage.h"

namespace Zandole {

QUrl GroupsPage::viewSource() const { return QUrl(QStringLiteral("qrc:/qt/qml/Zandole/Pages/OtherPages/GroupsPage.qml")); }

void GroupsPage::OnNavigatedTo(const platform::NavigationEventArgs&) {
    if (MainPage* shell = MainPage::rootMainPage())
        shell->ViewModel.GetSelected(5, QStringLiteral("ГРУППЫ"));
}

} // namespace Zandole
