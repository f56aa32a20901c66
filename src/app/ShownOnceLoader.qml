import QtQuick

// Makes its item the first time `shown` is true and keeps it from then on: what a first
// frame does not show is not made for it, and an item, once made, keeps its state (a
// browser's page, a closing dialog's transition).
Loader {
    property bool shown: false
    active: false
    onShownChanged: if (shown) active = true
    Component.onCompleted: if (shown) active = true
}
