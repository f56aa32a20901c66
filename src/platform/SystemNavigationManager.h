#pragma once

#include <QObject>

namespace platform {

enum class AppViewBackButtonVisibility { Visible, Collapsed };

struct BackRequestedEventArgs {
    bool Handled = false;
};

// The system back request of the window: Alt+Left, the mouse's Back button and the
// header's back button raise it. Handlers are called in subscription order; one that
// handles the request sets Handled.
class SystemNavigationManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool backButtonVisible READ backButtonVisible NOTIFY backButtonVisibilityChanged)

public:
    static SystemNavigationManager& GetForCurrentView();

    void setAppViewBackButtonVisibility(AppViewBackButtonVisibility visibility);
    AppViewBackButtonVisibility appViewBackButtonVisibility() const { return m_visibility; }
    bool backButtonVisible() const { return m_visibility == AppViewBackButtonVisibility::Visible; }

    // Raises BackRequested; true when a handler handled it.
    Q_INVOKABLE bool requestBack();

signals:
    void BackRequested(platform::BackRequestedEventArgs& e);
    void backButtonVisibilityChanged();

private:
    AppViewBackButtonVisibility m_visibility = AppViewBackButtonVisibility::Collapsed;
};

} // namespace platform
