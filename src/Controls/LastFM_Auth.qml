import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import Zandole

// The Last.fm sign-in: the ring until the authorisation page has loaded, then the page.
Item {
    id: root
    required property var page
    objectName: "LastFM_Auth"

    BusyIndicator {
        objectName: "progressRing"
        anchors.centerIn: parent
        running: root.page.progressRing.active
        visible: running
    }

    WebViewView {
        objectName: "webView"
        anchors.fill: parent
        webView: root.page.webView
    }
}
