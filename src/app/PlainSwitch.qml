import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import Zandole

// A Switch whose text is plain: the style's own label reads markup.
Switch {
    id: control
    contentItem: PlainText {
        leftPadding: control.indicator && !control.mirrored ? control.indicator.width + control.spacing : 0
        rightPadding: control.indicator && control.mirrored ? control.indicator.width + control.spacing : 0
        text: control.text
        font: control.font
        color: control.Universal.foreground
        opacity: control.enabled ? 1.0 : 0.2
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
}
