#pragma once

// The set-ups the page and view tests share: the clients signed in against the sandbox,
// and the shell window launched as the application starts.

#include "Pages/OtherPages/MainPage.h"
#include "ViewHarness.h"
#include "app/App.h"
#include "platform/Configuration.h"
#include "sandbox/Sandbox.h"
#include "service/UserData.h"

#include <QTest>

namespace test {

// The clients talk to `service`, signed in as its user (in memory; the stored account
// is left as it is).
inline void signInTo(const sandbox::Sandbox& service) {
    platform::Configuration::SetCurrent(service.configuration());
    SDK::UserData::setAccessToken(service.accessToken());
    SDK::UserData::setUserId(service.userId());
}

// Loads the shell window into `views` and launches `app` in it; the shell, or null when
// the window did not load or no shell came within five seconds.
inline Zandole::MainPage* launchShell(Zandole::App& app, ViewHarness& views) {
    if (!views.loadMainWindow())
        return nullptr;
    app.OnLaunched(QString());
    const bool shown = QTest::qWaitFor([] { return Zandole::MainPage::rootMainPage() != nullptr; });
    return shown ? Zandole::MainPage::rootMainPage() : nullptr;
}

} // namespace test
