import QtQuick
import QtQuick.Controls

// A TextField whose placeholder is plain. What is typed is plain already; the style's
// placeholder is a Text element of its own with the markup-reading default.
TextField {
    id: control
    Component.onCompleted: {
        for (let i = 0; i < control.children.length; ++i) {
            const child = control.children[i]
            if (child.textFormat !== undefined)
                child.textFormat = Text.PlainText
        }
    }
}
