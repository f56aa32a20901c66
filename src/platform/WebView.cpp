#include "WebView.h"

namespace platform {

WebView::WebView(QObject* parent) : UIElement(parent) {}

void WebView::Navigate(const QUrl& uri) {
    m_source = uri;
    emit sourceChanged();
    if (!m_navigated) {
        // The view makes the engine's view now, which opens Source itself.
        m_navigated = true;
        emit navigatedChanged();
        return;
    }
    emit navigateRequested(uri);
}

void WebView::Refresh() {
    emit refreshRequested();
}

bool WebView::reportNavigationStarting(const QUrl& uri) {
    WebViewNavigationStartingEventArgs args{uri, false};
    emit NavigationStarting(this, args);
    return args.Cancel;
}

void WebView::reportNavigationCompleted(const QUrl& uri, bool loaded, int httpStatus,
                                        int errorCode) {
    WebViewNavigationCompletedEventArgs args;
    args.Uri = uri;
    // An error page sent by the server has loaded, but the navigation did not succeed.
    const bool httpError = httpStatus >= 400;
    args.IsSuccess = loaded && !httpError;
    args.WebErrorStatus = httpError ? httpStatus : (loaded ? 0 : errorCode);
    emit NavigationCompleted(this, args);
}

QString WebView::AbsoluteUri(const QUrl& uri) {
    return uri.toString(QUrl::FullyEncoded);
}

} // namespace platform
