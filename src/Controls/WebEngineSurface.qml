import QtQuick
import QtWebEngine

// The browser engine's view of a platform web view: opens what the web view is asked
// to open and reports each top-level navigation and its end back to it.
WebEngineView {
    id: surface
    required property var webView
    objectName: "WebEngineSurface"

    Component.onCompleted: url = webView.source

    Connections {
        target: surface.webView
        function onNavigateRequested(uri) { surface.url = uri }
        function onRefreshRequested() { surface.reload() }
    }

    onNavigationRequested: function(request) {
        if (request.isMainFrame && surface.webView.reportNavigationStarting(request.url))
            request.reject()
    }

    onLoadingChanged: function(info) {
        if (info.status === WebEngineLoadingInfo.LoadStartedStatus)
            return
        const httpStatus = info.errorDomain === WebEngineLoadingInfo.HttpStatusCodeDomain ? info.errorCode : 0
        const otherError = info.errorDomain === WebEngineLoadingInfo.HttpStatusCodeDomain ? 0 : info.errorCode
        surface.webView.reportNavigationCompleted(info.url, info.status === WebEngineLoadingInfo.LoadSucceededStatus,
                                                  httpStatus, otherError)
    }
}
