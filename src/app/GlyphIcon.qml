import QtQuick
import QtQuick.Controls.Universal
import Zandole

// One icon glyph of the application, drawn with the icon font.
PlainText {
    property string glyph: ""
    font.family: Glyphs.fontFamily
    font.pixelSize: 20
    text: Glyphs.icon(glyph)
    color: Universal.foreground
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
}
