#include "DownloadsPage.h"

#include "Pages/OtherPages/MainPage.h"

namespace Zandole {

QUrl DownloadsPage::viewSource() const { return QUrl(QStringLiteral("qrc:/qt/qml/Zandole/Pages/OtherPages/DownloadsPage.qml")); }

void DownloadsPage::OnNavigatedTo(const platform::NavigationEventArgs&) {
    if (MainPage* shell = MainPage::rootMainPage())
        shell->ViewModel.GetSelected(-1, QStringLiteral("ЗАГРУЗКИ"));
}

} // namespace Zandole
