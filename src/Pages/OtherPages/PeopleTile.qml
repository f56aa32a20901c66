import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import Zandole

// A tile of the friends and groups pages: the picture over the name. The picture fades
// in once it has loaded; until then (or without one) the tile shows its glyph.
PlainItemDelegate {
    id: tile
    property string name
    property string photo
    property string glyph: "\uE13D"
    property alias image: picture

    width: 150
    height: 184
    padding: 8

    contentItem: Column {
        spacing: 8
        Rectangle {
            width: tile.availableWidth
            height: width
            color: Universal.baseLowColor
            clip: true
            GlyphIcon {
                anchors.centerIn: parent
                glyph: tile.glyph
                font.pixelSize: 48
                opacity: 0.5
                visible: picture.status !== Image.Ready
            }
            Image {
                id: picture
                objectName: "Picture"
                anchors.fill: parent
                source: ImageAddress.web(tile.photo)
                sourceSize: Qt.size(width, height)
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
                opacity: 0
                onStatusChanged: if (status === Image.Ready) fadeIn.start()
                NumberAnimation on opacity { id: fadeIn; running: false; to: 1; duration: 300 }
            }
        }
        PlainLabel {
            width: tile.availableWidth
            text: tile.name
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }
}
