import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import Zandole

// The validation page over the sign-in form: the ring while the page loads, then the
// page itself.
Rectangle {
    id: root
    required property var control
    objectName: "AuthWebView"
    visible: control.visible
    color: Universal.background

    BusyIndicator {
        objectName: "progressRing"
        anchors.centerIn: parent
        running: root.control.progressRing.active
        visible: running
    }

    WebViewView {
        objectName: "webView"
        anchors.fill: parent
        webView: root.control.webView
    }
}
