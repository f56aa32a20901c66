import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zandole

// The message dialogs, drawn inside the window one at a time. The texts shown are taken
// when a dialog opens and kept while it closes, so the layout never loses its buttons
// in the middle of the closing transition.
Popup {
    id: dialog
    objectName: "MessageDialog"
    readonly property var host: App.dialogs
    property string shownTitle: ""
    property string shownContent: ""
    property var shownCommands: []

    function take() {
        if (!host.open)
            return
        shownTitle = host.title
        shownContent = host.content
        shownCommands = host.commands
    }

    anchors.centerIn: Overlay.overlay
    width: Math.min(parent ? parent.width - 32 : 400, 480)
    modal: true
    closePolicy: Popup.NoAutoClose
    visible: host.open
    padding: 20
    Component.onCompleted: take()

    Connections {
        target: dialog.host
        function onChanged() { dialog.take() }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 16
        PlainLabel {
            Layout.fillWidth: true
            visible: dialog.shownTitle !== ""
            text: dialog.shownTitle
            font.pixelSize: 20
            wrapMode: Text.Wrap
        }
        PlainLabel {
            objectName: "MessageDialogText"
            Layout.fillWidth: true
            text: dialog.shownContent
            wrapMode: Text.Wrap
        }
        Row {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            Repeater {
                model: dialog.shownCommands
                PlainButton {
                    required property string modelData
                    required property int index
                    objectName: "MessageDialogCommand" + index
                    text: modelData
                    onClicked: dialog.host.choose(index)
                }
            }
        }
    }
}
