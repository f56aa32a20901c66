import QtQuick

// Plays an animation whenever a page's storyboard begins, over the storyboard's own
// duration (the storyboard keeps the clock; this only draws it).
Item {
    id: root
    property var storyboard: null
    property Animation animation: null
    // The animation of a storyboard that drives the same properties the other way: it
    // stops when this one begins, so its end values cannot overwrite this one's.
    property Animation interrupts: null

    Connections {
        target: root.storyboard
        function onBegan() {
            if (root.interrupts)
                root.interrupts.stop()
            if (root.animation)
                root.animation.restart()
        }
        function onStopped() { if (root.animation) root.animation.stop() }
    }
}
