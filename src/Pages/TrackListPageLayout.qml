import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import QtQuick.Layouts
import Zandole

// The layout of a track list page (a TrackListPage): the track list control filling
// the page, the header over its top (the shuffle button with its count text and the
// page's own controls, given as children), the loading ring and the information panel.
// The header slides away and back with the page's hide and show storyboards and fades
// in anew with HeaderStoryboard when a load ends.
Item {
    id: layout
    required property var page
    default property alias headerContent: headerExtras.data
    readonly property alias list: trackList.list

    Rectangle {
        anchors.fill: parent
        color: Universal.background
    }

    AudioListElementView {
        id: trackList
        anchors.fill: parent
        control: layout.page.TrackList
    }

    Rectangle {
        id: header
        objectName: "HeaderPanel"
        width: parent.width
        height: 64
        color: Universal.background
        // Visible at rest: after a failed or empty load, which fades nothing in, the
        // header's controls are still the way to another source or grouping.
        RowLayout {
            anchors { fill: parent; leftMargin: 8; rightMargin: 8 }
            spacing: 8
            PlainButton {
                objectName: "ShuffleButton"
                flat: true
                visible: layout.page.ShuffleButton.visible
                onClicked: layout.page.ShuffleButtonClick()
                contentItem: RowLayout {
                    spacing: 8
                    GlyphIcon { text: "shuffle" }
                    PlainLabel {
                        objectName: "ShuffleText"
                        text: layout.page.ShuffleText.text
                    }
                }
            }
            Item { Layout.fillWidth: true }
            Row {
                id: headerExtras
                spacing: 8
                Layout.alignment: Qt.AlignVCenter
            }
        }
    }

    StoryboardAnimation {
        storyboard: layout.page.HeaderStoryboard
        animation: NumberAnimation { target: header; property: "opacity"; from: 0; to: 1; duration: layout.page.HeaderStoryboard.duration }
    }
    StoryboardAnimation {
        storyboard: layout.page.HideHeaderStoryboard
        animation: NumberAnimation { target: header; property: "y"; to: -header.height; duration: layout.page.HideHeaderStoryboard.duration; easing.type: Easing.OutCubic }
    }
    StoryboardAnimation {
        storyboard: layout.page.ShowHeaderStoryboard
        animation: NumberAnimation { target: header; property: "y"; to: 0; duration: layout.page.ShowHeaderStoryboard.duration; easing.type: Easing.OutCubic }
    }

    BusyIndicator {
        objectName: "progressRing"
        anchors.centerIn: parent
        running: layout.page.progressRing.active
        visible: running
    }

    ColumnLayout {
        objectName: "ProbablyViewInform"
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 420)
        visible: layout.page.ProbablyViewInform.visible
        spacing: 12
        GlyphIcon {
            Layout.alignment: Qt.AlignHCenter
            font.pixelSize: 48
            glyph: "\uE783"
            opacity: 0.6
        }
        PlainLabel {
            objectName: "ProbablyText"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: layout.page.ProbablyText.text
            font.pixelSize: 16
        }
    }
}
