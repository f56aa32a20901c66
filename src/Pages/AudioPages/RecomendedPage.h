#pragma once

#include "platform/Page.h"

#include <QQmlEngine>

namespace Zandole {

// Shown in the shell's content frame; its content comes with its own work.
class RecomendedPage : public platform::Page {
    Q_OBJECT
    QML_ANONYMOUS

public:
    RecomendedPage() = default;
    QUrl viewSource() const override;

protected:
    void OnNavigatedTo(const platform::NavigationEventArgs& e) override;
};

} // namespace Zandole
