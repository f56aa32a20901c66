import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import Zandole

// A MenuItem whose text is plain: the style's own label reads markup.
MenuItem {
    id: control
    contentItem: PlainText {
        text: control.text
        font: control.font
        color: control.enabled ? control.Universal.baseHighColor : control.Universal.baseLowColor
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
}
