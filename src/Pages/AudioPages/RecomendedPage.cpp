#include "RecomendedPage.h"

#include "Pages/OtherPages/MainPage.h"

namespace Zandole {

QUrl RecomendedPage::viewSource() const { return QUrl(QStringLiteral("qrc:/qt/qml/Zandole/Pages/AudioPages/RecomendedPage.qml")); }

void RecomendedPage::OnNavigatedTo(const platform::NavigationEventArgs&) {
    if (MainPage* shell = MainPage::rootMainPage())
        shell->ViewModel.GetSelected(2, QStringLiteral("РЕКОМЕНДУЕМЫЕ"));
}

} // namespace Zandole
