/*
 * Holds the back button's visibility and lets handlers claim a back request.
 */
#include "SystemNavigationManager.h"

namespace platform {

SystemNavigationManager& SystemNavigationManager::GetForCurrentView() {
    static SystemNavigationManager manager;
    return manager;
}

void SystemNavigationManager::setAppViewBackButtonVisibility(AppViewBackButtonVisibility visibility) {
    m_visibility = visibility;
    emit backButtonVisibilityChanged();
}

bool SystemNavigationManager::requestBack() {
    BackRequestedEventArgs args;
    // Handlers need direct connections: args lives on this stack and is read once emit returns.
    emit BackRequested(args);
    return args.Handled;
}

} // namespace platform
