#include "AuthPage.h"

#include "Pages/OtherPages/MainPage.h"
#include "platform/ApplicationData.h"
#include "service/UserData.h"

#include <QTimer>

namespace Zandole {

AuthPage::AuthPage() {
    connect(this, &platform::Page::Loaded, this, [this] {
        if (SDK::UserData::accessToken() && SDK::UserData::userId())
            NavMain();
    });
}

QUrl AuthPage::viewSource() const { return QUrl(QStringLiteral("qrc:/qt/qml/Zandole/Pages/OtherPages/AuthPage.qml")); }

void AuthPage::OnNavigatedTo(const platform::NavigationEventArgs&) {}

void AuthPage::NavMain() {
    QTimer::singleShot(300, this, [this] {
        if (platform::Frame* frame = Frame())
            frame->Navigate<MainPage>();
    });
}

} // namespace Zandole
