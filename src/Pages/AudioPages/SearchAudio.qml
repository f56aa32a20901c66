import QtQuick
import QtQuick.Controls
import Zandole

// The search page: the track list with the two buttons that switch between the
// catalogue's results and the results from the user's own list.
Item {
    id: root
    required property var page
    objectName: "SearchAudio"

    TrackListPageLayout {
        anchors.fill: parent
        page: root.page
        Row {
            objectName: "SearchSource"
            spacing: 4
            Button {
                objectName: "AllMusicButton"
                text: "Весь каталог"
                flat: !enabled
                enabled: root.page.AllMusicButton.enabled
                onClicked: root.page.AllMusicButton_Click()
            }
            Button {
                objectName: "YouMusicButton"
                text: "Моя музыка"
                flat: !enabled
                enabled: root.page.YouMusicButton.enabled
                onClicked: root.page.YouMusicButton_Click()
            }
        }
    }
}
