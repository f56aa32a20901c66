import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import Zandole

// A ToolButton whose text is plain: the style's own label reads markup.
ToolButton {
    id: control
    contentItem: PlainText {
        text: control.text
        font: control.font
        color: control.Universal.foreground
        opacity: control.enabled ? 1.0 : 0.2
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
}
