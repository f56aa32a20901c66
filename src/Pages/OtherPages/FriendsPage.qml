import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import QtQuick.Layouts
import Zandole

// The friends page: the friends as tiles (picture and name) under the headers of their
// groups, one group per first letter; a tap opens the friend's audio page.
Item {
    id: root
    required property var page
    objectName: "FriendsPage"

    Item {
        objectName: "MainGrid"
        anchors.fill: parent

        // The desktop's grid: each group a header over a wrapping row of tiles.
        ListView {
            id: friendsList
            objectName: "FriendsList"
            anchors.fill: parent
            anchors.margins: 12
            visible: root.page.FriendsList.visible
            clip: true
            model: root.page.FriendsListColl
            spacing: 8
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            delegate: Column {
                id: group
                required property string key
                required property var friends
                width: ListView.view.width
                spacing: 4
                PlainLabel {
                    objectName: "FriendsGroupKey"
                    leftPadding: 8
                    text: group.key
                    font.pixelSize: 22
                    font.bold: true
                    color: Universal.accent
                }
                Flow {
                    width: parent.width
                    spacing: 4
                    Repeater {
                        model: group.friends
                        delegate: PeopleTile {
                            required property var modelData
                            objectName: "Friend" + modelData.index
                            name: modelData.name
                            photo: modelData.photo
                            glyph: "\uE13D"
                            onClicked: root.page.FriendsList_ItemClick(modelData.index)
                        }
                    }
                }
            }
        }

        // The phone's list (a desktop leaves it collapsed).
        ListView {
            objectName: "MFriendsList"
            anchors.fill: parent
            visible: root.page.MFriendsList.visible
            clip: true
            model: visible ? root.page.FriendsListColl : null
            delegate: Column {
                id: phoneGroup
                required property string key
                required property var friends
                width: ListView.view.width
                PlainLabel { leftPadding: 12; text: phoneGroup.key; font.bold: true; color: Universal.accent }
                Repeater {
                    model: phoneGroup.friends
                    delegate: PlainItemDelegate {
                        required property var modelData
                        width: phoneGroup.width
                        text: modelData.name
                        onClicked: root.page.FriendsList_ItemClick(modelData.index)
                    }
                }
            }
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
