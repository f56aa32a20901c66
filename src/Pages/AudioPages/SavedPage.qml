import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import QtQuick.Layouts
import Zandole

// The saved tracks page: its own list of the stored tracks (title over artist, the
// duration at the right), the row menu with delete and select, the selection mode's
// command bar with delete, and the header with the shuffle button and the grouping
// choice. The header slides away and back with the page's hide and show storyboards and
// fades in with HeaderStoryboard when a load ends.
Item {
    id: root
    required property var page
    objectName: "SavedPage"
    readonly property var listState: page.AudioList
    // What a row shows without a record.
    readonly property var noTrack: ({ PlaybackStatus: false, title: "", artist: "", duration: "" })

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
            // A row being removed can outlive its record: its bindings read the empty
            // record then.
            readonly property bool selected: root.listState.selectionRevision >= 0 && root.listState.isSelected(index)
            property color shade: "transparent"
            width: ListView.view ? ListView.view.width : 0
            height: 56
            color: selected ? Qt.rgba(Universal.accent.r, Universal.accent.g, Universal.accent.b, 0.35)
                            : (rowArea.containsMouse ? Universal.baseLowColor : shade)
            objectName: "SavedRow" + index

            function prepare() { shade = root.listState.PrepareContainerForItemOverride(index, "transparent") }
            Component.onCompleted: prepare()
            ListView.onReused: prepare()

            MouseArea {
                id: rowArea
                anchors.fill: parent
                hoverEnabled: true
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                onClicked: mouse => {
                    if (mouse.button === Qt.RightButton) {
                        const p = mapToItem(root, mouse.x, mouse.y)
                        root.page.AudioDataGrid_RightTapped(row.index, p.x, p.y)
                    } else {
                        root.page.AudioList_ItemClick(row.index)
                    }
                }
                onPressAndHold: mouse => {
                    const p = mapToItem(root, mouse.x, mouse.y)
                    root.page.AudioDataGrid_RightTapped(row.index, p.x, p.y)
                }
            }

            RowLayout {
                anchors { fill: parent; leftMargin: 12; rightMargin: 12 }
                spacing: 8
                PlainCheckBox {
                    visible: root.listState.multipleSelection
                    checked: row.selected
                    onClicked: root.page.AudioList_ItemClick(row.index)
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
                    PlainLabel {
                        Layout.fillWidth: true
                        text: (row.track ?? root.noTrack).title
                        font.pixelSize: 15
                        color: (row.track ?? root.noTrack).PlaybackStatus ? Universal.accent : Universal.foreground
                        elide: Text.ElideRight
                    }
                    PlainLabel {
                        Layout.fillWidth: true
                        text: (row.track ?? root.noTrack).artist
                        font.pixelSize: 13
                        opacity: 0.7
                        elide: Text.ElideRight
                    }
                }
                PlainLabel {
                    Layout.preferredWidth: 52
                    horizontalAlignment: Text.AlignRight
                    text: (row.track ?? root.noTrack).duration
                    opacity: 0.7
                }
            }
        }
    }

    // The row menu; its entries act on the row it was opened on.
    Menu {
        id: audioFlyout
        objectName: "AudioFlyout"
        readonly property var flyout: root.page.AudioFlyout
        x: flyout.position.x
        y: flyout.position.y
        visible: flyout.open
        // Closed by the user (a click outside, Escape): the state follows; closed by
        // the state, nothing is left to do.
        onClosed: if (flyout.open) flyout.open = false
        PlainMenuItem {
            objectName: "DeleteButton"
            text: "Удалить"
            onTriggered: root.page.DeleteButton_Click()
        }
        PlainMenuItem {
            objectName: "SelectButton"
            text: "Выбрать"
            onTriggered: root.page.SelectButton_Click()
        }
    }

    // The selection mode's command bar.
    ToolBar {
        id: commandBar
        objectName: "AudioCommandBar"
        visible: root.page.AudioCommandBar.visible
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
            PlainToolButton { objectName: "SelectAllButton"; text: "Выбрать все"; onClicked: root.page.SelectAllButton_Click() }
            PlainToolButton { objectName: "PlaySelectedButton"; text: "Воспроизвести"; onClicked: root.page.Play_Click() }
            PlainToolButton { objectName: "DeleteTracksButton"; text: "Удалить"; onClicked: root.page.DeleteTracks_Click() }
            PlainToolButton { objectName: "CancleSelectModeButton"; text: "Отмена"; onClicked: root.page.CancleSelectMode_Click() }
        }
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
                visible: root.page.ShuffleButton.visible
                onClicked: root.page.ShuffleButtonClick()
                contentItem: RowLayout {
                    spacing: 8
                    GlyphIcon { text: "shuffle" }
                    PlainLabel {
                        objectName: "ShuffleText"
                        text: root.page.ShuffleText.text
                    }
                }
            }
            Item { Layout.fillWidth: true }
            SourceComboBoxView { page: root.page }
        }
    }

    StoryboardAnimation {
        storyboard: root.page.HeaderStoryboard
        animation: NumberAnimation { target: header; property: "opacity"; from: 0; to: 1; duration: root.page.HeaderStoryboard.duration }
    }
    StoryboardAnimation {
        storyboard: root.page.HideHeaderStoryboard
        animation: NumberAnimation { target: header; property: "y"; to: -header.height; duration: root.page.HideHeaderStoryboard.duration; easing.type: Easing.OutCubic }
    }
    StoryboardAnimation {
        storyboard: root.page.ShowHeaderStoryboard
        animation: NumberAnimation { target: header; property: "y"; to: 0; duration: root.page.ShowHeaderStoryboard.duration; easing.type: Easing.OutCubic }
    }

    BusyIndicator {
        objectName: "progressRing"
        anchors.centerIn: parent
        running: root.page.progressRing.active
        visible: running
    }

    ColumnLayout {
        objectName: "ProbablyViewInform"
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 420)
        visible: root.page.ProbablyViewInform.visible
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
            text: root.page.ProbablyText.text
            font.pixelSize: 16
        }
    }
}
