#pragma once

#include "platform/Elements.h"
#include "platform/Page.h"
#include "platform/Text.h"
#include "platform/WebView.h"

#include <QPointer>
#include <QQmlEngine>
#include <memory>

namespace SDK {
class LastFmAcc;
}

namespace Zandole {

// The Last.fm sign-in: Last.fm's authorisation page in an embedded browser. The
// redirect to the loopback callback address carries the token; the page exchanges it
// for a session, stores the account and goes back to the settings page.
class LastFM_Auth : public platform::Page {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(platform::WebView* webView READ browser CONSTANT)
    Q_PROPERTY(platform::ProgressRing* progressRing READ ring CONSTANT)

public:
    LastFM_Auth();
    ~LastFM_Auth() override;
    QUrl viewSource() const override;

    // The token of the last callback; empty at start.
    static inline QString token;

    // The embedded browser; hidden until the authorisation page has loaded.
    platform::WebView webView;
    // Runs until then.
    platform::ProgressRing progressRing;

    void InitializeWebBrowser();
    void BrowserOnNavigating(platform::WebView* sender, platform::WebViewNavigationStartingEventArgs& args);
    void BrowserOnLoadCompleted(platform::WebView* sender,
                                const platform::WebViewNavigationCompletedEventArgs& args);
    // Reads a session reply into the settings page's account: its name, then its key.
    static void ParseAuthData(const platform::OptionalText& reply);

    // The settings page's view-model, which the sign-in writes. While none is handed
    // over (or its page is gone), a Last.fm account of the sign-in's own is written:
    // every account reads and writes the same stored values, and the settings page
    // that the back navigation makes reads them afresh.
    static void setSettingsViewModel(SDK::LastFmAcc* viewModel);

    static inline const QString connectionErrorText =
        QStringLiteral("Ошибка соединения с сервром! Попробуйте позже...");

private:
    void goBack();
    // Runs `use` with the settings page's view-model, or with an account of its own.
    template <typename Use>
    static void withViewModel(Use use);
    platform::WebView* browser() { return &webView; }
    platform::ProgressRing* ring() { return &progressRing; }

    static inline QPointer<SDK::LastFmAcc> s_settingsViewModel;
};

} // namespace Zandole
