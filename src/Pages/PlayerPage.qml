import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import QtQuick.Layouts
import Zandole

// The player page: the player panel (artwork above, the compact player below: title,
// timeline and controls) lies over the playlist. Dragging the panel up, or the playlist
// button, moves it up until only its compact part stays in view at the top, uncovering
// the playlist under it.
Item {
    id: root
    required property var page
    readonly property var track: page.ViewModel.track
    objectName: "PlayerPage"
    clip: true

    onWidthChanged: {
        root.page.Player_Grid.actualWidth = playerGrid.width
        root.page.Player_SizeChanged()
    }

    // --- The playlist, under the panel's compact part when raised ---

    SubListViewView {
        id: audioList
        state: root.page.AudioList
        anchors {
            left: parent.left; right: parent.right; bottom: parent.bottom
            top: parent.top; topMargin: root.page.compactPanelHeight
        }
        delegate: rowDelegate
        Connections {
            target: root.page
            function onScrollIntoViewRequested(index) { audioList.positionViewAtIndex(index, ListView.Beginning) }
        }
    }

    Component {
        id: rowDelegate
        Rectangle {
            id: row
            required property int index
            required property QtObject track
            readonly property bool hovered: !track.Focused
            property color shade: "transparent"
            width: ListView.view ? ListView.view.width : 0
            height: 56
            color: hovered ? Universal.baseLowColor : shade
            objectName: "PlaylistRow" + index

            function prepare() { shade = root.page.AudioList.PrepareContainerForItemOverride(index, "transparent") }
            Component.onCompleted: prepare()
            ListView.onReused: prepare()

            MouseArea {
                anchors.fill: parent
                hoverEnabled: true
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                onPositionChanged: root.page.AudioDataGrid_PointerReleased(row.index)
                onEntered: root.page.AudioDataGrid_PointerReleased(row.index)
                onExited: root.page.AudioDataGrid_PointerExited(row.index)
                onClicked: mouse => {
                    if (mouse.button === Qt.RightButton) {
                        const p = mapToItem(root, mouse.x, mouse.y)
                        root.page.AudioDataGrid_RightTapped(row.index, p.x, p.y)
                    } else {
                        root.page.AudioList_ItemClick(row.index)
                    }
                }
                onPressAndHold: mouse => {
                    const p = mapToItem(root, mouse.x, mouse.y)
                    root.page.AudioDataGrid_RightTapped(row.index, p.x, p.y)
                }
            }

            RowLayout {
                anchors { fill: parent; leftMargin: 12; rightMargin: 8 }
                spacing: 8
                GlyphIcon {
                    Layout.preferredWidth: 20
                    glyph: "\uE102"
                    visible: row.track.PlaybackStatus
                    color: Universal.accent
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    PlainLabel {
                        Layout.fillWidth: true
                        text: row.track.title
                        font.pixelSize: 15
                        color: row.track.PlaybackStatus ? Universal.accent : Universal.foreground
                        elide: Text.ElideRight
                    }
                    PlainLabel {
                        Layout.fillWidth: true
                        text: ValueConverters.visible("DownloadStatusToVisibilityConverter", row.track.DownloadStatus)
                              ? ValueConverters.convert("PercentToDownloadProgressConverter", row.track.Percent) + "  " + row.track.BytesDownload
                              : row.track.artist
                        font.pixelSize: 13
                        opacity: 0.7
                        elide: Text.ElideRight
                    }
                }
                IconButton {
                    objectName: "RowAddButton"
                    visible: row.hovered || root.width < AppResources.MiddleWindowSize
                    glyph: ValueConverters.convert("OwnerToAddsConverter", row.track.Added)
                    onClicked: root.page.AddTrack_Click(row.index)
                }
                IconButton {
                    objectName: "RowDownloadButton"
                    visible: row.hovered || root.width < AppResources.MiddleWindowSize
                             || ValueConverters.visible("DownloadStatusToVisibilityConverter", row.track.DownloadStatus)
                    glyph: ValueConverters.convert("DownloadStatusConverter", row.track.DownloadStatus)
                    onClicked: root.page.DowloadFlyoutTracks_Click(row.index)
                }
                PlainLabel {
                    Layout.preferredWidth: 52
                    horizontalAlignment: Text.AlignRight
                    text: row.track.duration
                    opacity: 0.7
                }
            }
        }
    }

    // The row menu; its items act on the record it was opened on.
    Menu {
        id: audioFlyout
        objectName: "AudioFlyout"
        readonly property var flyout: root.page.AudioFlyout
        readonly property var flyoutTrack: flyout.dataContext
        x: flyout.position.x
        y: flyout.position.y
        visible: flyout.open
        onClosed: flyout.open = false
        PlainMenuItem {
            objectName: "FlyoutAddItem"
            text: ValueConverters.convert("OwnerToAddsTextConverter", audioFlyout.flyoutTrack ? audioFlyout.flyoutTrack.Added : false)
            onTriggered: root.page.FlyoutAddTrack_Click()
        }
        PlainMenuItem {
            objectName: "FlyoutDownloadItem"
            text: ValueConverters.convert("DownloadFlyoutTextConverter", audioFlyout.flyoutTrack ? audioFlyout.flyoutTrack.DownloadStatus : 0)
            onTriggered: root.page.FlyoutDowloadTracks_Click()
        }
        PlainMenuItem {
            objectName: "FlyoutSearchItem"
            text: "Найти исполнителя"
            onTriggered: root.page.SearchByArtist_Click()
        }
    }

    // --- The player panel ---

    Rectangle {
        id: playerGrid
        objectName: "Player_Grid"
        width: parent.width
        height: parent.height
        color: Universal.background
        // The panel's vertical offset (0 at rest, negative when moved up).
        property alias offset: panelShift.y
        transform: Translate { id: panelShift }

        onHeightChanged: {
            root.page.Player_Grid.actualHeight = height
            root.page.Player_SizeChanged()
        }
        Component.onCompleted: {
            root.page.Player_Grid.actualWidth = width
            root.page.Player_Grid.actualHeight = height
        }

        // The panel takes every pointer event over it, so the rows it covers see none.
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.AllButtons
        }

        DragHandler {
            id: swipe
            objectName: "PlayerSwipe"
            target: null
            xAxis.enabled: false
            property real lastY: 0
            onActiveChanged: {
                if (active)
                    lastY = 0
                else
                    root.page.Player_Grid_ManipulationCompleted(lastY)
            }
            onTranslationChanged: {
                if (!active)
                    return
                const step = translation.y - lastY
                lastY = translation.y
                if (step !== 0)
                    root.page.Player_Grid_ManipulationDelta(step, translation.y)
            }
        }

        // The artwork fills the panel above its compact part.
        Item {
            id: imageGrid
            objectName: "imageGrid"
            anchors {
                left: parent.left; right: parent.right; top: parent.top; bottom: compact.top
                margins: 24
            }

            Rectangle {
                id: artFrame
                anchors.centerIn: parent
                width: Math.max(0, Math.min(parent.width, parent.height))
                height: width
                radius: 4
                color: Universal.baseLowColor
                clip: true

                GlyphIcon {
                    anchors.centerIn: parent
                    glyph: "\uE189"
                    font.pixelSize: Math.max(24, artFrame.width / 4)
                    opacity: 0.4
                }
                Image {
                    id: image
                    objectName: "image"
                    anchors.fill: parent
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                    opacity: root.artOpacity
                    source: ImageAddress.artwork(root.track.Image)
                    onStatusChanged: if (status === Image.Ready) root.page.image_ImageOpened()
                }
                Rectangle {
                    objectName: "gradient"
                    anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                    height: parent.height / 3
                    gradient: Gradient {
                        GradientStop { position: 0.0; color: "transparent" }
                        GradientStop { position: 1.0; color: "#a0000000" }
                    }
                }
                PlainLabel {
                    objectName: "BitrateText"
                    anchors { left: parent.left; bottom: parent.bottom; margins: 10 }
                    visible: root.track.Title.length > 0
                    text: ValueConverters.convert("BitRateToTextConverter", root.track.Bitrate)
                    font.pixelSize: 12
                    color: "white"
                    opacity: 0.8
                }
                BusyIndicator {
                    objectName: "BufferingAudioProgressRing"
                    anchors.centerIn: parent
                    running: root.track.BufferStatus
                    visible: running
                }
            }
        }

        // The compact player: what stays in view while the playlist is uncovered.
        ColumnLayout {
            id: compact
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom; leftMargin: 16; rightMargin: 16 }
            height: root.page.compactPanelHeight
            spacing: 2

            // The grip that shows the panel can be dragged.
            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 8
                implicitWidth: 40
                implicitHeight: 4
                radius: 2
                color: Universal.baseMediumLowColor
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 4
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    PlainLabel {
                        objectName: "TrackTitle"
                        Layout.fillWidth: true
                        text: root.track.Title
                        font.pixelSize: 18
                        font.bold: true
                        elide: Text.ElideRight
                    }
                    PlainLabel {
                        objectName: "ArtistName"
                        Layout.fillWidth: true
                        text: root.track.Artist
                        font.pixelSize: 14
                        opacity: 0.7
                        elide: Text.ElideRight
                    }
                }
                GlyphIcon {
                    objectName: "scrobbleIcon"
                    text: "done_all"
                    color: Universal.accent
                    visible: ValueConverters.visible("LastFmScrobbleToVisibleConverter", root.track.Scrobbled)
                    HoverHandler { id: scrobbleHover }
                    PlainToolTip { visible: scrobbleHover.hovered; text: "Last.fm" }
                }
                IconButton {
                    objectName: "AddButton"
                    glyph: root.track.AddIcon
                    enabled: root.track.AddIcon.length > 0
                    onClicked: root.page.AddButton_Click()
                }
                IconButton {
                    objectName: "DownloadButton"
                    glyph: "\uE118"
                    enabled: root.track.Local && root.track.Title.length > 0
                    onClicked: root.page.DownloadButton_Click()
                }
                IconButton {
                    objectName: "OpenPlayList_Button"
                    onClicked: root.page.OpenPlayList_Button_Click()
                    contentItem: GlyphIcon {
                        objectName: "OpenPlayList_Icon"
                        text: root.page.BooleanShow ? "expand_more" : "queue_music"
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                PlainLabel {
                    objectName: "TimePosition"
                    Layout.preferredWidth: 44
                    text: root.page.TimePosition.text
                    font.pixelSize: 12
                }
                Slider {
                    id: timeLine
                    objectName: "TimeLine"
                    Layout.fillWidth: true
                    from: 0
                    to: Math.max(root.track.ThumbMax, 0)
                    // While the thumb is held (and until the player reports the new
                    // position) the slider follows the thumb, not the player.
                    property bool awaitingSeek: false
                    Binding on value {
                        value: root.track.ThumbValue
                        when: !timeLine.pressed && !timeLine.awaitingSeek
                        restoreMode: Binding.RestoreNone
                    }
                    onPressedChanged: {
                        if (pressed) {
                            root.page.ThumbPressed()
                        } else {
                            awaitingSeek = true
                            root.page.ThumbReleased(value)
                        }
                    }
                    onValueChanged: root.page.TimeLine_ValueChanged(value)
                    PlainToolTip {
                        parent: timeLine.handle
                        visible: timeLine.pressed
                        text: ValueConverters.convert("DoubleToTimeConverter", timeLine.value)
                    }
                    // The now-playing state's signals are named in capitals, which a
                    // Connections handler cannot match.
                    function playerMoved() { awaitingSeek = false }
                    Component.onCompleted: root.track.ThumbValueChanged.connect(playerMoved)
                    Component.onDestruction: root.track.ThumbValueChanged.disconnect(playerMoved)
                }
                PlainLabel {
                    objectName: "TotalPosition"
                    Layout.preferredWidth: 44
                    horizontalAlignment: Text.AlignRight
                    text: ValueConverters.convert("DoubleToTimeConverter", root.track.ThumbMax)
                    font.pixelSize: 12
                }
            }

            Item {
                Layout.fillWidth: true
                Layout.preferredHeight: 48
                RowLayout {
                    anchors.centerIn: parent
                    spacing: 8
                    IconButton {
                        objectName: "ShuffleButton"
                        checkable: true
                        checked: root.track.Shuffle
                        iconName: "shuffle"
                        opacity: checked ? 1 : 0.5
                        onToggled: root.page.ShuffleButton_Click(checked)
                    }
                    IconButton {
                        objectName: "previosButton"
                        iconName: "skip_previous"
                        onClicked: root.page.previosButton_Click()
                    }
                    IconButton {
                        objectName: "playButton"
                        implicitWidth: 52
                        implicitHeight: 52
                        glyph: root.track.PlayIcon
                        onClicked: root.page.playButton_Click()
                    }
                    IconButton {
                        objectName: "nextButton"
                        iconName: "skip_next"
                        onClicked: root.page.nextButton_Click()
                    }
                    IconButton {
                        objectName: "RepeatButton"
                        checkable: true
                        checked: root.track.Repeat
                        iconName: "repeat_one"
                        opacity: checked ? 1 : 0.5
                        onToggled: root.page.RepeatButton_Click(checked)
                    }
                }
                IconButton {
                    id: volumeButton
                    objectName: "VolumeButton"
                    anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                    iconName: root.track.Volume > 0 ? "volume_up" : "volume_off"
                    onClicked: volumeFlyout.open()
                    Popup {
                        id: volumeFlyout
                        objectName: "VolumeFlyout"
                        y: -height - 4
                        x: volumeButton.width - width
                        padding: 8
                        Slider {
                            objectName: "VolumeSlider"
                            from: 0
                            to: 100
                            value: root.track.Volume
                            onMoved: root.track.Volume = value
                        }
                    }
                }
            }
        }
    }

    // --- Animations of the panel and of the artwork ---

    // Each storyboard moves the panel's offset; the one begun last takes over.
    NumberAnimation { id: swipeAnimation; target: panelShift; property: "y"; duration: root.page.SwipePlayerStoryboard.duration; easing.type: Easing.OutQuad }
    NumberAnimation { id: showAnimation; target: panelShift; property: "y"; duration: root.page.PlayerCompactHight.duration; easing.type: Easing.OutCubic }
    NumberAnimation { id: hideAnimation; target: panelShift; property: "y"; duration: root.page.HidePlaylistStoryboard.duration; easing.type: Easing.OutCubic }
    function movePanel(animation, to) {
        for (const other of [swipeAnimation, showAnimation, hideAnimation])
            if (other !== animation)
                other.stop()
        animation.to = to
        animation.restart()
    }
    Connections {
        target: root.page.SwipePlayerStoryboard
        // Without a target the drag moves nothing.
        function onBegan() { if (root.page.PlayerY.hasTo) root.movePanel(swipeAnimation, root.page.PlayerY.to) }
        function onStopped() { swipeAnimation.stop() }
    }
    Connections {
        target: root.page.ShowPlaylistStoryboard
        function onBegan() { root.movePanel(showAnimation, root.page.PlayerCompactHight.to) }
        function onStopped() { showAnimation.stop() }
    }
    Connections {
        target: root.page.HidePlaylistStoryboard
        function onBegan() { root.movePanel(hideAnimation, 0) }
        function onStopped() { hideAnimation.stop() }
    }

    // The artwork's opacity: the now-playing state sets 0 at each track change, the
    // storyboard fades it in once the new picture has opened.
    property real artOpacity: track.Opacity
    function trackOpacityChanged() { artOpacity = track.Opacity }
    Component.onCompleted: track.OpacityChanged.connect(trackOpacityChanged)
    Component.onDestruction: track.OpacityChanged.disconnect(trackOpacityChanged)
    StoryboardAnimation {
        storyboard: root.page.TrackArtStoryboard
        animation: NumberAnimation { target: root; property: "artOpacity"; from: 0; to: 1; duration: root.page.TrackArtStoryboard.duration }
    }
}
