import QtQuick
import QtQuick.Controls
import Zandole

// A ComboBox whose choices are plain text: the style's own delegates read markup. (The
// chosen text is shown in a text field, which is plain already.)
ComboBox {
    id: control
    delegate: PlainItemDelegate {
        required property var modelData
        required property int index
        width: ListView.view.width
        text: control.textRole ? modelData[control.textRole] : modelData
        font.weight: control.currentIndex === index ? Font.DemiBold : Font.Normal
        highlighted: control.highlightedIndex === index
        hoverEnabled: control.hoverEnabled
    }
}
