import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import Zandole

// The mini player bar along the bottom of the shell.
Rectangle {
    id: root
    required property var control
    objectName: "Player"
    visible: control.visible
    implicitHeight: 72
    color: Universal.chromeMediumLowColor
}
