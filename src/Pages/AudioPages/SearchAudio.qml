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
            PlainButton {
                objectName: "AllMusicButton"
                text: "Весь каталог"
                // The button of the list on screen is disabled in the page's state; it
                // shows as the highlighted one.
                highlighted: !root.page.AllMusicButton.enabled
                onClicked: if (root.page.AllMusicButton.enabled) root.page.AllMusicButton_Click()
            }
            PlainButton {
                objectName: "YouMusicButton"
                text: "Моя музыка"
                // The button of the list on screen is disabled in the page's state; it
                // shows as the highlighted one.
                highlighted: !root.page.YouMusicButton.enabled
                onClicked: if (root.page.YouMusicButton.enabled) root.page.YouMusicButton_Click()
            }
        }
    }
}
