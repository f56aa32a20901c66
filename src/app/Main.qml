import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import Zandole

ApplicationWindow {
    id: window
    objectName: "MainWindow"
    readonly property var appWindow: App.window
    readonly property bool appIsDark: App.clrTest
    width: 1100
    height: 720
    minimumWidth: appWindow.minimumWidth
    minimumHeight: appWindow.minimumHeight
    visible: appWindow.activated
    title: "Zandole"
    color: appWindow.backgroundColor.a > 0 ? appWindow.backgroundColor : Universal.background
    // The requested theme is dark (App.clrTest records it).
    Universal.theme: Universal.Dark
    Universal.accent: Universal.Cobalt

    onWidthChanged: appWindow.boundsWidth = width
    Component.onCompleted: appWindow.boundsWidth = width

    FrameView {
        objectName: "RootFrame"
        anchors.fill: parent
        frame: window.appWindow.content
    }

    // The system back request: Alt+Left and the mouse's Back button.
    Shortcut {
        sequences: [StandardKey.Back, "Alt+Left"]
        onActivated: App.navigation.requestBack()
    }
    TapHandler {
        acceptedButtons: Qt.BackButton
        onTapped: App.navigation.requestBack()
    }

    // The message dialogs, drawn over the window once the first one opens.
    ShownOnceLoader {
        anchors.fill: parent
        shown: App.dialogs.open
        sourceComponent: Item { DialogOverlay {} }
    }
}
