#include "MyAudioPage.h"

#include "Pages/OtherPages/MainPage.h"

namespace Zandole {

QUrl MyAudioPage::viewSource() const { return QUrl(QStringLiteral("qrc:/qt/qml/Zandole/Pages/AudioPages/MyAudioPage.qml")); }

void MyAudioPage::OnNavigatedTo(const platform::NavigationEventArgs&) {
    if (MainPage* shell = MainPage::rootMainPage())
        shell->ViewModel.GetSelected(0, QStringLiteral("МОИ АУДИОЗАПИСИ"));
}

} // namespace Zandole
