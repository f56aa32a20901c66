#pragma once

#include "platform/Page.h"

#include <QQmlEngine>

namespace Zandole {

// The first page of the root frame: with an account stored it hands over to the shell
// 300 ms after it is loaded.
class AuthPage : public platform::Page {
    Q_OBJECT
    QML_ANONYMOUS

public:
    AuthPage();
    QUrl viewSource() const override;

    // Navigates the root frame to the shell once 300 ms have passed.
    void NavMain();

protected:
    void OnNavigatedTo(const platform::NavigationEventArgs& e) override;
};

} // namespace Zandole
