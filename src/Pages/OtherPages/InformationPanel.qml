import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zandole

// The information panel of the friends and groups pages: a notice glyph over the
// page's text, centred.
ColumnLayout {
    id: panel
    required property var page
    objectName: "ProbablyViewInform"
    anchors.centerIn: parent
    width: Math.min(parent.width - 32, 420)
    visible: page.ProbablyViewInform.visible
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
        text: panel.page.ProbablyText.text
        font.pixelSize: 16
    }
}
