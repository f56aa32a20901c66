#include "SavedPage.h"

#include "Pages/OtherPages/MainPage.h"

namespace Zandole {

QUrl SavedPage::viewSource() const { return QUrl(QStringLiteral("qrc:/qt/qml/Zandole/Pages/AudioPages/SavedPage.qml")); }

void SavedPage::OnNavigatedTo(const platform::NavigationEventArgs&) {
    if (MainPage* shell = MainPage::rootMainPage())
        shell->ViewModel.GetSelected(1, QStringLiteral("СОХРАНЕННЫЕ"));
}

} // namespace Zandole
