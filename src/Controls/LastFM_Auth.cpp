/*
 * Takes one sign-in from the authorisation address to a stored account. The constructor opens the
 * address, the navigating handler waits for the callback, and the callback's token is exchanged
 * for a reply that ParseAuthData writes to the account. The page leaves through goBack after the
 * callback, even if the exchange throws a standard exception, and also after a failed load. The
 * token and the view-model pointer are static, so they outlast a single page.
 */
#include "LastFM_Auth.h"

#include "platform/Frame.h"
#include "platform/MessageDialog.h"
#include "service/LastFM_Auth.h"
#include "service/LastFmAcc.h"

#include <exception>

namespace Zandole {

LastFM_Auth::LastFM_Auth() {
    webView.setVisibility(platform::Visibility::Collapsed);
    progressRing.setIsActive(true);
    InitializeWebBrowser();
}

LastFM_Auth::~LastFM_Auth() = default;

QUrl LastFM_Auth::viewSource() const {
    return QUrl(QStringLiteral("qrc:/qt/qml/Zandole/Controls/LastFM_Auth.qml"));
}

void LastFM_Auth::setSettingsViewModel(SDK::LastFmAcc* viewModel) {
    s_settingsViewModel = viewModel;
}

template <typename Use>
void LastFM_Auth::withViewModel(Use use) {
    if (s_settingsViewModel) {
        use(*s_settingsViewModel);
        return;
    }
    // This account is destroyed on return, so `use` must not keep a reference to it.
    SDK::LastFmAcc account;
    use(account);
}

void LastFM_Auth::InitializeWebBrowser() {
    const QString address = SDK::LastFM_Auth::AuthorizationPageAddress();
    // Both handlers are connected before Navigate, so that they see the first navigation. The
    // connections are not unique: a second call on the same page would run the handlers twice.
    connect(&webView, &platform::WebView::NavigationCompleted, this, &LastFM_Auth::BrowserOnLoadCompleted);
    connect(&webView, &platform::WebView::NavigationStarting, this, &LastFM_Auth::BrowserOnNavigating);
    webView.Navigate(QUrl(address));
}

void LastFM_Auth::BrowserOnNavigating(platform::WebView*, platform::WebViewNavigationStartingEventArgs& args) {
    const SDK::LastFM_Auth::CallbackNavigation callback =
        SDK::LastFM_Auth::OnNavigationStarting(platform::WebView::AbsoluteUri(args.Uri));
    // Other addresses load on, with args.Cancel left as it came.
    if (!callback.isCallback)
        return;
    // The callback address carries the token; nothing that listens there may get it.
    args.Cancel = callback.cancel;
    try {
        // A callback without a token empties the static one and skips the exchange, but still goes
        // back.
        token = callback.token;
        if (!token.isEmpty()) {
            platform::OptionalText reply;
            withViewModel([&reply](SDK::LastFmAcc& account) {
                reply = SDK::LastFM_Auth::RequestSession(token, account);
            });
            ParseAuthData(reply);
        }
    } catch (const std::exception&) {
    }
    goBack();
}

void LastFM_Auth::BrowserOnLoadCompleted(platform::WebView*,
                                         const platform::WebViewNavigationCompletedEventArgs& args) {
    if (args.IsSuccess) {
        // After the first successful load, a later failed one neither shows the dialog nor leaves
        // the page.
        disconnect(&webView, &platform::WebView::NavigationCompleted, this,
                   &LastFM_Auth::BrowserOnLoadCompleted);
        webView.setVisibility(platform::Visibility::Visible);
        progressRing.setIsActive(false);
        return;
    }
    platform::MessageDialog(connectionErrorText).ShowAsync();
    goBack();
}

void LastFM_Auth::ParseAuthData(const platform::OptionalText& reply) {
    if (!reply)
        return;
    withViewModel([&reply](SDK::LastFmAcc& account) { SDK::LastFM_Auth::ReadSessionReply(reply, account); });
}

void LastFM_Auth::goBack() {
    platform::Frame* frame = Frame();
    if (frame && frame->CanGoBack())
        frame->GoBack();
}

} // namespace Zandole
