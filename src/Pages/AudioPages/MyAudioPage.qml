import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import QtQuick.Layouts
import Zandole

// The own audio page: the track list with the source button in its header, and the
// pane with the sources and the albums.
Item {
    id: root
    required property var page
    objectName: "MyAudioPage"

    TrackListPageLayout {
        id: layout
        anchors.fill: parent
        page: root.page
        PlainButton {
            objectName: "SourceButton"
            flat: true
            text: root.page.SourceButton.text
            onClicked: root.page.SourceButton_Click()
        }
    }

    // The source pane (ContentSplit's pane) over the right edge.
    MouseArea {
        anchors.fill: parent
        visible: root.page.ContentSplit.paneOpen
        onClicked: root.page.ContentSplit.paneOpen = false
        Rectangle { anchors.fill: parent; color: "black"; opacity: 0.4 }
    }
    Rectangle {
        id: pane
        objectName: "ContentSplit"
        width: Math.min(280, root.width)
        height: parent.height
        x: root.page.ContentSplit.paneOpen ? root.width - width : root.width
        visible: x < root.width
        color: Universal.chromeMediumLowColor
        Behavior on x { NumberAnimation { duration: 150 } }

        Flickable {
            objectName: "SourceScrollViewer"
            anchors.fill: parent
            contentHeight: paneColumn.implicitHeight
            clip: true
            ColumnLayout {
                id: paneColumn
                width: pane.width
                spacing: 0
                PlainLabel { Layout.margins: 12; text: "Источник"; font.bold: true; font.pixelSize: 15 }
                Repeater {
                    objectName: "SourceList"
                    model: root.page.SourceList.itemsSource
                    delegate: PlainItemDelegate {
                        required property string modelData
                        required property int index
                        objectName: "SourceEntry" + index
                        Layout.fillWidth: true
                        text: modelData
                        highlighted: root.page.SourceList.selectedIndex === index
                        onClicked: {
                            root.page.SourceList.selectedIndex = index
                            root.page.ContentSplit.paneOpen = false
                        }
                    }
                }
                PlainLabel { Layout.margins: 12; text: "Альбомы"; font.bold: true; font.pixelSize: 15 }
                Repeater {
                    objectName: "AlbumList"
                    model: root.page.AlbumList.itemsSource
                    delegate: PlainItemDelegate {
                        required property string modelData
                        required property int index
                        objectName: "AlbumEntry" + index
                        Layout.fillWidth: true
                        enabled: root.page.AlbumList.enabled
                        text: modelData
                        highlighted: root.page.AlbumList.selectedIndex === index
                        onClicked: {
                            root.page.AlbumList.selectedIndex = index
                            root.page.ContentSplit.paneOpen = false
                        }
                    }
                }
            }
        }
    }
}
