import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import Zandole

// A ToolTip whose text is plain: the style's own label reads markup.
ToolTip {
    id: control
    contentItem: PlainText {
        text: control.text
        font: control.font
        wrapMode: Text.Wrap
        color: control.Universal.foreground
        opacity: control.enabled ? 1.0 : 0.2
    }
}
