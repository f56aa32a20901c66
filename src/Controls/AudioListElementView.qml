import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import QtQuick.Layouts
import Zandole

// The track list control: the list, the row menu and the selection mode's command bar.
// Rows show title over artist and the duration at the right; the add and download
// buttons appear while the pointer is over a row (or in a narrow window, always).
Item {
    id: root
    required property var control
    objectName: "AudioListElement"
    property alias list: audioList
    readonly property var listState: control.AudioList

    // What a row shows without a record.
    readonly property var noTrack: ({ Focused: true, PlaybackStatus: false, Added: false, DownloadStatus: 0,
                                      Percent: 0, BytesDownload: "", title: "", artist: "", duration: "" })

    SubListViewView {
        id: audioList
        state: root.listState
        anchors { left: parent.left; right: parent.right; top: parent.top; bottom: commandBar.top }
        delegate: rowDelegate
    }

    Component {
        id: rowDelegate
        Rectangle {
            id: row
            required property int index
            required property QtObject track
            // A pooled row keeps its bindings while the record it showed may be gone
            // (the list was emptied): its bindings read the empty record then.
            readonly property bool hovered: !(track ?? root.noTrack).Focused
            readonly property bool selected: root.listState.selectionRevision >= 0 && root.listState.isSelected(index)
            property color shade: "transparent"
            width: ListView.view ? ListView.view.width : 0
            height: 56
            color: selected ? Qt.rgba(Universal.accent.r, Universal.accent.g, Universal.accent.b, 0.35)
                            : (hovered ? Universal.baseLowColor : shade)
            objectName: "AudioRow" + index

            function prepare() { shade = root.listState.PrepareContainerForItemOverride(index, "transparent") }
            Component.onCompleted: prepare()
            ListView.onReused: prepare()

            MouseArea {
                anchors.fill: parent
                hoverEnabled: true
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                onPositionChanged: root.control.AudioDataGrid_PointerReleased(row.index)
                onEntered: root.control.AudioDataGrid_PointerReleased(row.index)
                onExited: root.control.AudioDataGrid_PointerExited(row.index)
                onClicked: mouse => {
                    if (mouse.button === Qt.RightButton) {
                        const p = mapToItem(root, mouse.x, mouse.y)
                        root.control.AudioDataGrid_RightTapped(row.index, p.x, p.y)
                    } else {
                        root.control.AudioList_ItemClick(row.index)
                    }
                }
                onPressAndHold: mouse => {
                    const p = mapToItem(root, mouse.x, mouse.y)
                    root.control.AudioDataGrid_RightTapped(row.index, p.x, p.y)
                }
            }

            RowLayout {
                anchors { fill: parent; leftMargin: 12; rightMargin: 8 }
                spacing: 8
                // The row's controls that are seldom shown are made only while they are:
                // a list makes all its rows at once, and these were most of their cost.
                Loader {
                    active: root.listState.multipleSelection
                    visible: active
                    sourceComponent: PlainCheckBox {
                        objectName: "RowCheck"
                        checked: row.selected
                        onClicked: root.control.AudioList_ItemClick(row.index)
                    }
                }
                GlyphIcon {
                    Layout.preferredWidth: 20
                    glyph: "\uE102"
                    visible: (row.track ?? root.noTrack).PlaybackStatus
                    color: Universal.accent
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    PlainText {
                        objectName: "RowTitle"
                        Layout.fillWidth: true
                        text: (row.track ?? root.noTrack).title
                        font.pixelSize: 15
                        color: (row.track ?? root.noTrack).PlaybackStatus ? Universal.accent : Universal.foreground
                        elide: Text.ElideRight
                    }
                    PlainText {
                        objectName: "RowArtist"
                        Layout.fillWidth: true
                        text: ValueConverters.visible("DownloadStatusToVisibilityConverter", (row.track ?? root.noTrack).DownloadStatus)
                              ? ValueConverters.convert("PercentToDownloadProgressConverter", (row.track ?? root.noTrack).Percent) + "  " + (row.track ?? root.noTrack).BytesDownload
                              : (row.track ?? root.noTrack).artist
                        font.pixelSize: 13
                        color: Universal.foreground
                        opacity: 0.7
                        elide: Text.ElideRight
                    }
                }
                Loader {
                    active: row.hovered || root.width < AppResources.MiddleWindowSize
                    visible: active
                    sourceComponent: IconButton {
                        objectName: "RowAddButton"
                        glyph: ValueConverters.convert("OwnerToAddsConverter", (row.track ?? root.noTrack).Added)
                        onClicked: root.control.AddTrack_Click(row.index)
                    }
                }
                Loader {
                    active: row.hovered || root.width < AppResources.MiddleWindowSize
                            || ValueConverters.visible("DownloadStatusToVisibilityConverter", (row.track ?? root.noTrack).DownloadStatus)
                    visible: active
                    sourceComponent: IconButton {
                        objectName: "RowDownloadButton"
                        glyph: ValueConverters.convert("DownloadStatusConverter", (row.track ?? root.noTrack).DownloadStatus)
                        onClicked: root.control.DowloadFlyoutTracks_Click(row.index)
                    }
                }
                PlainText {
                    Layout.preferredWidth: 52
                    horizontalAlignment: Text.AlignRight
                    text: (row.track ?? root.noTrack).duration
                    font.pixelSize: 15
                    color: Universal.foreground
                    opacity: 0.7
                }
            }
        }
    }

    // The row menu; its items act on the record it was opened on.
    Menu {
        id: audioFlyout
        objectName: "AudioFlyout"
        readonly property var flyout: root.control.AudioFlyout
        onClosed: if (flyout.open) flyout.open = false
        PlainMenuItem {
            text: "Воспроизвести"
            onTriggered: root.control.StartPlaybcak_Click()
        }
        PlainMenuItem {
            objectName: "FlyoutAddItem"
            text: ValueConverters.convert("OwnerToAddsTextConverter", root.flyoutTrack ? root.flyoutTrack.Added : false)
            onTriggered: root.control.FlyoutAddTrack_Click()
        }
        PlainMenuItem {
            objectName: "FlyoutDownloadItem"
            text: ValueConverters.convert("DownloadFlyoutTextConverter", root.flyoutTrack ? root.flyoutTrack.DownloadStatus : 0)
            onTriggered: root.control.FlyoutDowloadTracks_Click()
        }
        PlainMenuItem {
            objectName: "FlyoutSearchItem"
            text: "Найти исполнителя"
            onTriggered: root.control.SearchByArtist_Click()
        }
        PlainMenuItem {
            text: "Выбрать"
            onTriggered: root.control.SelectButton_Click()
        }
    }
    readonly property var flyoutTrack: control.AudioFlyout.dataContext
    Connections {
        target: root.control.AudioFlyout
        function onOpenChanged() {
            const flyout = root.control.AudioFlyout
            if (flyout.open)
                audioFlyout.popup(flyout.position.x, flyout.position.y)
            else
                audioFlyout.close()
        }
    }

    // The selection mode's command bar.
    ToolBar {
        id: commandBar
        objectName: "AudioCommandBar"
        visible: root.control.AudioCommandBar.visible
        height: visible ? implicitHeight : 0
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        RowLayout {
            anchors.fill: parent
            spacing: 4
            PlainLabel {
                Layout.fillWidth: true
                Layout.leftMargin: 12
                text: "Выбрано: " + root.listState.selectedCount
            }
            PlainToolButton { objectName: "SelectAllButton"; text: "Выбрать все"; onClicked: root.control.SelectAllButton_Click() }
            PlainToolButton { objectName: "PlaySelectedButton"; text: "Воспроизвести"; onClicked: root.control.Play_Click() }
            PlainToolButton { objectName: "DownloadSelectedButton"; text: "Загрузить"; onClicked: root.control.DowloadTracks_Click() }
            PlainToolButton { objectName: "CancleSelectModeButton"; text: "Отмена"; onClicked: root.control.CancleSelectMode_Click() }
        }
    }
}
