#pragma once

#include "platform/Elements.h"
#include "platform/WebView.h"

#include <QPointer>
#include <QQmlEngine>

namespace Zandole {

// The validation page of the sign-in in an embedded browser. The token endpoint's
// redirect page ends the check with the account in its address fragment; the control
// hands that fragment to the account store and collapses itself. The control itself is
// an element of the sign-in page (collapsed until a validation is asked for).
class AuthWebView : public platform::UIElement {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(platform::WebView* webView READ browser CONSTANT)
    Q_PROPERTY(platform::ProgressRing* progressRing READ ring CONSTANT)

public:
    explicit AuthWebView(QObject* parent = nullptr);

    // The validation address, set by the sign-in page before InitializeWebBrowser.
    static inline QString red_url;
    // The control made last; null once it is gone.
    static AuthWebView* rootFrame() { return s_rootFrame.data(); }

    // The embedded browser; hidden until the validation page has loaded.
    platform::WebView webView;
    // Runs while the validation page loads.
    platform::ProgressRing progressRing;

    // The address of the token endpoint's redirect page (from the configuration).
    static QString redirectUri();

    // Subscribes the two handlers below (each at most once) and opens red_url.
    void InitializeWebBrowser();
    void BrowserOnNavigating(platform::WebView* sender, platform::WebViewNavigationStartingEventArgs& args);
    void BrowserOnLoadCompleted(platform::WebView* sender,
                                const platform::WebViewNavigationCompletedEventArgs& args);

    static inline const QString connectionErrorText =
        QStringLiteral("Ошибка соединения с интернетом! Проверьте соединение...");

private:
    platform::WebView* browser() { return &webView; }
    platform::ProgressRing* ring() { return &progressRing; }

    static inline QPointer<AuthWebView> s_rootFrame;
};

} // namespace Zandole
