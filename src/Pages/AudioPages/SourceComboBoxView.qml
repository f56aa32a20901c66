import QtQuick
import QtQuick.Controls
import Zandole

// The grouping choice of a track list page (its SourceComboBox state): plain, by first
// character, by artist.
PlainComboBox {
    required property var page
    objectName: "SourceComboBox"
    implicitWidth: 200
    model: page.SourceComboBox.itemsSource
    currentIndex: page.SourceComboBox.selectedIndex
    onActivated: index => page.SourceComboBox.selectedIndex = index
}
