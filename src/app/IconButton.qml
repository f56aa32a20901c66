import QtQuick
import QtQuick.Controls
import Zandole

// A flat button showing one icon glyph.
ToolButton {
    id: button
    property string glyph: ""
    property alias iconName: icon.text
    implicitWidth: 44
    implicitHeight: 44
    contentItem: GlyphIcon {
        id: icon
        glyph: button.glyph
        opacity: button.enabled ? 1.0 : 0.4
    }
}
