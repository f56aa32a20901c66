import QtQuick
import Zandole

// The view of a platform web view. The browser engine's view is made the first time the
// web view is asked to navigate, so a page that never navigates one never starts the
// engine; it then lives as long as this item.
Item {
    id: host
    required property var webView
    visible: webView.visible

    function makeBrowser() {
        if (browser.status !== Loader.Null || !host.webView.navigated)
            return
        browser.setSource(Qt.resolvedUrl("WebEngineSurface.qml"), { webView: host.webView })
    }

    Loader {
        id: browser
        objectName: "WebViewBrowser"
        anchors.fill: parent
    }

    Connections {
        target: host.webView
        function onNavigatedChanged() { host.makeBrowser() }
    }
    Component.onCompleted: makeBrowser()
}
