import QtQuick
import Zandole

// A friend's recordings or wall.
OwnerAudioPageLayout {
    objectName: "FriendAudioPage"
}
