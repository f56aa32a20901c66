import QtQuick

// Plays an animation whenever a page's storyboard begins, over the storyboard's own
// duration (the storyboard keeps the clock; this only draws it).
Item {
    id: root
    property var storyboard: null
    property Animation animation: null

    Connections {
        target: root.storyboard
        function onBegan() { if (root.animation) root.animation.restart() }
        function onStopped() { if (root.animation) root.animation.stop() }
    }
}
