import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import Zandole

// The groups page: the groups as tiles (picture and name) in the order of the reply;
// a tap opens the group's audio page.
Item {
    id: root
    required property var page
    objectName: "GroupsPage"

    // The desktop's grid.
    GridView {
        id: groupsList
        objectName: "GroupsList"
        anchors.fill: parent
        anchors.margins: 12
        visible: root.page.GroupsList.visible
        clip: true
        model: root.page.GroupsList.itemsSource
        cellWidth: 154
        cellHeight: 188
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        delegate: Item {
            id: cell
            required property int index
            required property string name
            required property string photo
            width: GridView.view.cellWidth
            height: GridView.view.cellHeight
            PeopleTile {
                objectName: "Group" + cell.index
                name: cell.name
                photo: cell.photo
                glyph: "\uE125"
                onClicked: root.page.GroupsList_ItemClick(cell.index)
            }
        }
    }

    // The phone's list (a desktop leaves it collapsed and without items).
    ListView {
        objectName: "MGroupsList"
        anchors.fill: parent
        visible: root.page.MGroupsList.visible
        clip: true
        model: root.page.MGroupsList.itemsSource
        delegate: PlainItemDelegate {
            required property int index
            required property string name
            width: ListView.view.width
            text: name
            onClicked: root.page.GroupsList_ItemClick(index)
        }
    }

    BusyIndicator {
        objectName: "progressRing"
        anchors.centerIn: parent
        running: root.page.progressRing.active
        visible: running
    }

    InformationPanel { page: root.page }
}
