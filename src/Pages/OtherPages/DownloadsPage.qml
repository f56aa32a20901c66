import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import QtQuick.Layouts
import Zandole

// The running downloads: the count line and the cancel-all button above the rows; each
// row shows the track, its progress and a cancel button.
Item {
    id: root
    required property var page
    objectName: "DownloadsPage"

    Rectangle {
        anchors.fill: parent
        color: Universal.background
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            PlainLabel {
                objectName: "TitleDownloadCount"
                Layout.fillWidth: true
                text: root.page.TitleDownloadCount.text
                font.pixelSize: 16
                wrapMode: Text.Wrap
            }
            PlainButton {
                objectName: "CancleDownloadsButton"
                visible: root.page.CancleDownloadsButton.visible
                text: "Отменить все"
                onClicked: root.page.CancleDownloadsButton_Click()
            }
        }

        ListView {
            id: list
            objectName: "DownloadsList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 2
            model: root.page.DownloadsList.itemsSource
            ScrollBar.vertical: ScrollBar {}

            delegate: Rectangle {
                id: row
                required property var track
                required property int index
                objectName: "DownloadsItemTemplate" + index
                width: list.width
                height: 64
                color: index % 2 === 0 ? "transparent" : Universal.baseLowColor

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 12
                    anchors.rightMargin: 4
                    spacing: 12

                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 4
                        PlainLabel {
                            objectName: "DownloadTitle"
                            Layout.fillWidth: true
                            text: ValueConverters.convert("DownloadTitleConverter", row.track)
                            elide: Text.ElideRight
                        }
                        ProgressBar {
                            objectName: "DownloadProgress"
                            Layout.fillWidth: true
                            from: 0
                            to: 100
                            value: row.track.Percent
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            PlainLabel {
                                objectName: "DownloadPercent"
                                Layout.fillWidth: true
                                visible: ValueConverters.visible("DownloadStatusToVisibilityConverter", row.track.DownloadStatus)
                                text: ValueConverters.convert("PercentToDownloadProgressConverter", row.track.Percent)
                                font.pixelSize: 12
                                opacity: 0.8
                            }
                            PlainLabel {
                                objectName: "DownloadBytes"
                                text: row.track.BytesDownload
                                font.pixelSize: 12
                                opacity: 0.8
                            }
                        }
                    }

                    IconButton {
                        objectName: "DownloadCancle"
                        glyph: "\uE10A"
                        onClicked: root.page.DownloadCancle_Click(row.track)
                        PlainToolTip { visible: parent.hovered; text: "Отменить" }
                    }
                }
            }
        }
    }
}
