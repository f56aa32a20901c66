#pragma once

#include "Elements.h"

#include <QUrl>

namespace platform {

class WebView;

// A navigation about to start in a web view. Handlers may set Cancel: the view then
// does not send the request.
struct WebViewNavigationStartingEventArgs {
    QUrl Uri;
    bool Cancel = false;
};

// A navigation that has ended. IsSuccess is false for a failed load (no connection,
// a refused address) and for an HTTP error status; WebErrorStatus then holds the HTTP
// status or the engine's error code (0 when there is none).
struct WebViewNavigationCompletedEventArgs {
    QUrl Uri;
    bool IsSuccess = false;
    int WebErrorStatus = 0;
};

// An embedded browser as a page or control holds it. This object knows nothing of the
// browser engine: its view (Controls/WebViewView.qml) makes the engine's view the first
// time Navigate is called and reports every top-level navigation back through
// reportNavigationStarting and reportNavigationCompleted. Until then no engine runs, so
// the pages that never navigate one never start it. Tests drive the two report calls
// directly in place of the engine.
//
// Handlers are connected to NavigationStarting and NavigationCompleted and run in the
// order they were connected. The address the handlers see is the absolute form, with
// its query and fragment.
class WebView : public UIElement {
    Q_OBJECT
    Q_PROPERTY(QUrl source READ Source NOTIFY sourceChanged)
    Q_PROPERTY(bool navigated READ hasNavigated NOTIFY navigatedChanged)

public:
    explicit WebView(QObject* parent = nullptr);

    // Opens `uri`; also when it is the address already shown.
    void Navigate(const QUrl& uri);
    // Reloads the page shown.
    void Refresh();

    // The address last given to Navigate.
    QUrl Source() const { return m_source; }
    // Navigate has been called: the view makes the engine's view and opens Source.
    bool hasNavigated() const { return m_navigated; }

    // The view's reports. A navigation about to start: true when a handler cancelled it.
    Q_INVOKABLE bool reportNavigationStarting(const QUrl& uri);
    // A navigation ended; `httpStatus` is the reply's status (0 when none arrived).
    Q_INVOKABLE void reportNavigationCompleted(const QUrl& uri, bool loaded, int httpStatus,
                                               int errorCode);

    // The absolute text of an address as the handlers compare it.
    static QString AbsoluteUri(const QUrl& uri);

signals:
    void NavigationStarting(platform::WebView* sender, platform::WebViewNavigationStartingEventArgs& args);
    void NavigationCompleted(platform::WebView* sender,
                             const platform::WebViewNavigationCompletedEventArgs& args);

    // For the view.
    void sourceChanged();
    void navigatedChanged();
    void navigateRequested(const QUrl& uri);
    void refreshRequested();

private:
    QUrl m_source;
    bool m_navigated = false;
};

} // namespace platform
