import QtQuick
import Zandole

// A group's recordings or wall.
OwnerAudioPageLayout {
    objectName: "GroupAudioPage"
}
