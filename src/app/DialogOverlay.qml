import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zandole

// The message dialogs, drawn inside the window one at a time.
Popup {
    id: dialog
    objectName: "MessageDialog"
    readonly property var host: App.dialogs
    anchors.centerIn: Overlay.overlay
    width: Math.min(parent ? parent.width - 32 : 400, 480)
    modal: true
    closePolicy: Popup.NoAutoClose
    visible: host.open
    padding: 20

    ColumnLayout {
        anchors.fill: parent
        spacing: 16
        Label {
            Layout.fillWidth: true
            visible: dialog.host.title !== ""
            text: dialog.host.title
            font.pixelSize: 20
            wrapMode: Text.Wrap
        }
        Label {
            objectName: "MessageDialogText"
            Layout.fillWidth: true
            text: dialog.host.content
            wrapMode: Text.Wrap
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            Repeater {
                model: dialog.host.commands
                Button {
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
