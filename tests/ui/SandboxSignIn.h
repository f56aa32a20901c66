#pragma once

// The set-ups the page and view tests share: the clients signed in against the sandbox,
// and the shell window launched as the application starts.

#include "Pages/OtherPages/MainPage.h"
#include "ViewHarness.h"
#include "app/App.h"
#include "platform/Configuration.h"
#include "platform/Frame.h"
#include "platform/Window.h"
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

// Signs the clients in to `service` and stores that account, as a finished sign-in does,
// and leaves a fresh window: the next start-up finds the account as a new run would.
// Returns once the credential store has taken the account.
inline void storeAccountOf(const sandbox::Sandbox& service) {
    signInTo(service);
    const QFuture<void> saved = SDK::UserData::UserDataLocalSave();
    platform::Window::Current().reset();
    QVERIFY(QTest::qWaitFor([&] { return saved.isFinished(); }, 15000));
}

// The shell the root frame shows; null while it shows another page (the sign-in page
// makes the shell ahead, while it waits to hand over).
inline Zandole::MainPage* shownShell() {
    platform::Frame* root = platform::Window::Current().Content();
    return root ? qobject_cast<Zandole::MainPage*>(root->Content()) : nullptr;
}

// Loads the shell window into `views` and launches `app` in it; the shell, or null when
// the window did not load or no shell came within five seconds.
inline Zandole::MainPage* launchShell(Zandole::App& app, ViewHarness& views) {
    if (!views.loadMainWindow())
        return nullptr;
    app.OnLaunched(QString());
    return QTest::qWaitFor([] { return shownShell() != nullptr; }) ? shownShell() : nullptr;
}

} // namespace test
