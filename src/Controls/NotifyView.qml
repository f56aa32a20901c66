import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import QtQuick.Layouts
import Zandole

// The notification banner over the top of the content.
Item {
    id: root
    required property var notify
    objectName: "MainNotyfi"
    height: border.height
    visible: notify.NotifyBorder.visible

    Rectangle {
        id: border
        objectName: "NotifyBorder"
        width: parent.width
        height: row.implicitHeight + 16
        color: Universal.chromeMediumLowColor
        border.color: Universal.accent
        opacity: 0
        y: -height

        RowLayout {
            id: row
            anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 12 }
            spacing: 12
            GlyphIcon {
                objectName: "NotifyGlyph"
                glyph: root.notify.NotifyContext.Glyph
                color: root.notify.NotifyContext.Glyph === "\uEA39" ? "#ff6b6b" : Universal.accent
            }
            PlainLabel {
                objectName: "NotifyText"
                Layout.fillWidth: true
                text: root.notify.NotifyContext.NotifyText
                wrapMode: Text.Wrap
            }
            IconButton {
                objectName: "CloseButton"
                iconName: "close"
                enabled: root.notify.CloseButton.enabled
                onClicked: root.notify.CloseButton_Click()
            }
        }
    }

    StoryboardAnimation {
        storyboard: root.notify.ShowNotifyStoryboard
        interrupts: hideAnimation
        animation: ParallelAnimation {
            id: showAnimation
            NumberAnimation { target: border; property: "opacity"; to: 1; duration: root.notify.ShowNotifyStoryboard.duration }
            NumberAnimation { target: border; property: "y"; to: 0; duration: root.notify.ShowNotifyStoryboard.duration; easing.type: Easing.OutCubic }
        }
    }
    StoryboardAnimation {
        storyboard: root.notify.HideNotifyStoryboard
        interrupts: showAnimation
        animation: ParallelAnimation {
            id: hideAnimation
            NumberAnimation { target: border; property: "opacity"; to: 0; duration: root.notify.HideNotifyStoryboard.duration }
            NumberAnimation { target: border; property: "y"; to: -border.height; duration: root.notify.HideNotifyStoryboard.duration }
        }
    }
}
