#include "PopularPage.h"

#include "Pages/OtherPages/MainPage.h"

namespace Zandole {

QUrl PopularPage::viewSource() const { return QUrl(QStringLiteral("qrc:/qt/qml/Zandole/Pages/AudioPages/PopularPage.qml")); }

void PopularPage::OnNavigatedTo(const platform::NavigationEventArgs&) {
    if (MainPage* shell = MainPage::rootMainPage())
        shell->ViewModel.GetSelected(3, QStringLiteral("ПОПУЛЯРНЫЕ"));
}

} // namespace Zandole
