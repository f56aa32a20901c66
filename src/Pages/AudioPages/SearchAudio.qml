import QtQuick
import Zandole

Item {
    id: root
    required property var page
    objectName: "SearchAudio"
}
