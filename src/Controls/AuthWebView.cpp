#include "AuthWebView.h"

#include "platform/Configuration.h"
#include "platform/MessageDialog.h"
#include "platform/WebAddress.h"
#include "service/UserData.h"

namespace Zandole {

AuthWebView::AuthWebView(QObject* parent) : platform::UIElement(parent) {
    webView.setVisibility(platform::Visibility::Collapsed);
    progressRing.setIsActive(true);
    s_rootFrame = this;
}

QString AuthWebView::redirectUri() {
    return platform::Configuration::Current().validationRedirect;
}

void AuthWebView::InitializeWebBrowser() {
    // A later validation runs this again on the same control. Each handler is
    // subscribed at most once: a second subscription would run every redirect twice
    // and show two dialogs per failed load. The load handler is subscribed anew only
    // when it has removed itself after a successful load.
    connect(&webView, &platform::WebView::NavigationCompleted, this,
            &AuthWebView::BrowserOnLoadCompleted, Qt::UniqueConnection);
    connect(&webView, &platform::WebView::NavigationStarting, this,
            &AuthWebView::BrowserOnNavigating, Qt::UniqueConnection);
    webView.Navigate(QUrl(red_url));
}

void AuthWebView::BrowserOnNavigating(platform::WebView*,
                                      platform::WebViewNavigationStartingEventArgs& args) {
    const QString address = platform::WebView::AbsoluteUri(args.Uri);
    if (!platform::WebAddress::StartsWith(address, redirectUri()))
        return;
    const qsizetype mark = address.indexOf('#');
    const QString fragment = mark < 0 ? address : address.mid(mark + 1);
    if (fragment.startsWith(QLatin1String("error")))
        webView.Refresh();
    else
        SDK::AccessDataExtracting::GetData(fragment);
    setVisibility(platform::Visibility::Collapsed);
}

void AuthWebView::BrowserOnLoadCompleted(platform::WebView*,
                                         const platform::WebViewNavigationCompletedEventArgs& args) {
    if (!args.IsSuccess) {
        platform::MessageDialog(connectionErrorText).ShowAsync();
        return;
    }
    disconnect(&webView, &platform::WebView::NavigationCompleted, this,
               &AuthWebView::BrowserOnLoadCompleted);
    webView.setVisibility(platform::Visibility::Visible);
    progressRing.setIsActive(false);
}

} // namespace Zandole
