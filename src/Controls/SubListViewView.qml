import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import Zandole

// A track list view over a SubListView state: a ListView over the state's items source
// (a plain track list, or a grouped view with a "group" role, shown with section
// headers). It reports each vertical offset as the view-changing
// event, takes its top margin from the state (SetThick), and goes back to the kept
// offset when the state says so after a change of items source.
ListView {
    id: list
    required property var state

    objectName: "AudioList"
    model: state.itemsSource
    clip: true
    // A reused row can keep the empty record it was given when its row was removed
    // (Qt 6.4 resets a removed row's required properties and may not set them again on
    // reuse), so rows are made afresh.
    reuseItems: false
    cacheBuffer: 0
    boundsBehavior: Flickable.StopAtBounds
    topMargin: state.itemsTopMargin
    ScrollBar.vertical: ScrollBar { objectName: "AudioListScrollBar" }

    // The offset from the top of the scroll range, as a scroll viewer counts it.
    readonly property real verticalOffset: contentY - originY + topMargin

    section.property: state.grouped ? "group" : ""
    section.criteria: ViewSection.FullString
    section.delegate: Rectangle {
        required property string section
        width: ListView.view ? ListView.view.width : 0
        height: 40
        color: Universal.background
        PlainLabel {
            anchors { fill: parent; leftMargin: 12; rightMargin: 12 }
            verticalAlignment: Text.AlignBottom
            bottomPadding: 6
            text: parent.section
            font.pixelSize: 15
            font.bold: true
            color: Universal.accent
            elide: Text.ElideRight
        }
    }

    onContentYChanged: if (!restoring) state.reportViewChanging(verticalOffset)

    property bool restoring: false
    function restoreOffset() {
        const offset = state.pendingOffset
        if (offset < 0)
            return
        contentY = offset + originY - topMargin
        restoring = false
        state.reportViewChanging(verticalOffset)
    }
    onModelChanged: {
        if (state.pendingOffset >= 0) {
            restoring = true
            Qt.callLater(restoreOffset)
        }
    }
}
