import QtQuick
import Zandole

// The recommended tracks page: the track list with the grouping choice in its header.
Item {
    id: root
    required property var page
    objectName: "RecomendedPage"

    TrackListPageLayout {
        anchors.fill: parent
        page: root.page
        SourceComboBoxView { page: root.page }
    }
}
