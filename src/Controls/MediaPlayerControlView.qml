import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import QtQuick.Layouts
import Zandole

// The mini player bar along the bottom of the shell: artwork, title and artist, the
// timeline with the position and length texts, and the player controls.
Rectangle {
    id: root
    required property var control
    readonly property var track: control.ViewModel.track
    objectName: "Player"
    visible: control.visible
    implicitHeight: 80
    color: Universal.chromeMediumLowColor

    // The artwork's opacity: the now-playing state sets 0 at each track change, the
    // storyboard fades it in once the new picture has opened.
    property real artOpacity: track.Opacity
    StoryboardAnimation {
        storyboard: root.control.TrackArtStoryboard
        animation: NumberAnimation { target: root; property: "artOpacity"; from: 0; to: 1; duration: root.control.TrackArtStoryboard.duration }
    }

    RowLayout {
        objectName: "MediaBorder"
        anchors { fill: parent; leftMargin: 8; rightMargin: 8 }
        spacing: 8

        PlainButton {
            objectName: "NowPlayingButton"
            flat: true
            Layout.preferredWidth: Math.min(300, root.width * 0.3)
            Layout.fillHeight: true
            onClicked: root.control.NowPlaying_Click()
            contentItem: RowLayout {
                objectName: "stackPanel"
                spacing: 10
                Rectangle {
                    Layout.preferredWidth: 56
                    Layout.preferredHeight: 56
                    color: Universal.baseLowColor
                    GlyphIcon {
                        objectName: "MusicIcon"
                        anchors.centerIn: parent
                        glyph: "\uE189"
                        opacity: 0.6
                    }
                    Image {
                        id: art
                        objectName: "image"
                        anchors.fill: parent
                        fillMode: Image.PreserveAspectCrop
                        asynchronous: true
                        opacity: root.artOpacity
                        source: ImageAddress.artwork(root.track.Image)
                        onStatusChanged: if (status === Image.Ready) root.control.image_ImageOpened()
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    PlainLabel {
                        objectName: "TrackTitle"
                        Layout.fillWidth: true
                        text: root.track.Title
                        font.pixelSize: 15
                        elide: Text.ElideRight
                    }
                    PlainLabel {
                        objectName: "ArtistName"
                        Layout.fillWidth: true
                        text: root.track.Artist
                        font.pixelSize: 13
                        opacity: 0.7
                        elide: Text.ElideRight
                    }
                }
            }
        }

        ColumnLayout {
            objectName: "SliderGrid"
            Layout.fillWidth: true
            spacing: 0
            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                spacing: 4
                IconButton {
                    objectName: "ShuffleButton"
                    checkable: true
                    checked: root.track.Shuffle
                    iconName: "shuffle"
                    opacity: checked ? 1 : 0.5
                    onToggled: root.control.ShuffleButton_Click(checked)
                }
                IconButton {
                    objectName: "previosButton"
                    iconName: "skip_previous"
                    onClicked: root.control.previosButton_Click()
                }
                IconButton {
                    objectName: "playButton"
                    glyph: root.track.PlayIcon
                    onClicked: root.control.playButton_Click()
                }
                IconButton {
                    objectName: "nextButton"
                    iconName: "skip_next"
                    onClicked: root.control.nextButton_Click()
                }
                IconButton {
                    objectName: "RepeatButton"
                    checkable: true
                    checked: root.track.Repeat
                    iconName: "repeat_one"
                    opacity: checked ? 1 : 0.5
                    onToggled: root.track.Repeat = checked
                }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                PlainLabel {
                    objectName: "TimePosition"
                    text: root.control.TimePosition.text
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
                            root.control.ThumbPressed()
                        } else {
                            awaitingSeek = true
                            root.control.ThumbReleased(value)
                        }
                    }
                    onValueChanged: root.control.TimeLine_ValueChanged(value)
                    PlainToolTip {
                        parent: timeLine.handle
                        visible: timeLine.pressed
                        text: ValueConverters.convert("DoubleToTimeConverter", timeLine.value)
                    }
                    readonly property real playerPosition: root.track.ThumbValue
                    onPlayerPositionChanged: awaitingSeek = false
                }
                PlainLabel {
                    objectName: "TotalPosition"
                    text: ValueConverters.convert("DoubleToTimeConverter", root.track.ThumbMax)
                    font.pixelSize: 12
                }
            }
        }

        BusyIndicator {
            objectName: "BufferingAudioProgressRing"
            Layout.preferredWidth: 32
            Layout.preferredHeight: 32
            running: root.track.BufferStatus
            visible: running
        }

        IconButton {
            id: volumeButton
            objectName: "VolumeButton"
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
