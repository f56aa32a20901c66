import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import QtQuick.Layouts
import Zandole

// The shell: menu pane, header with title and search, content frame, mini player and
// notification banner.
Item {
    id: shell
    required property var page
    objectName: "MainPage"

    readonly property bool wide: width >= AppResources.BigWindowSize
    readonly property bool paneOpen: page.MainSplitView.paneOpen
    readonly property int paneWidth: paneOpen ? 240 : (wide ? 48 : 0)

    // The pane opener: a swipe to the right from the left edge opens the pane.
    Item {
        objectName: "SplitViewOpener"
        width: 24
        anchors { left: parent.left; top: parent.top; bottom: parent.bottom }
        z: 3
        visible: !shell.paneOpen
        DragHandler {
            id: openerDrag
            target: null
            xAxis.enabled: true
            yAxis.enabled: false
            onActiveChanged: if (!active) shell.page.SplitViewOpener_ManipulationCompleted(openerDrag.activeTranslation.x)
        }
    }

    Rectangle {
        id: pane
        objectName: "MainSplitView"
        z: 2
        width: shell.paneWidth
        anchors { left: parent.left; top: parent.top; bottom: parent.bottom }
        color: Universal.chromeMediumLowColor
        clip: true
        Behavior on width { NumberAnimation { duration: 150 } }

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            IconButton {
                objectName: "SplitOpenControlBotton"
                Layout.preferredWidth: 48
                iconName: "menu"
                onClicked: shell.page.SplitViewControlButton()
            }

            RowLayout {
                objectName: "UserPanel"
                Layout.fillWidth: true
                Layout.leftMargin: 8
                Layout.preferredHeight: 48
                spacing: 12
                Rectangle {
                    Layout.preferredWidth: 32
                    Layout.preferredHeight: 32
                    radius: 16
                    clip: true
                    color: Universal.baseLowColor
                    Image {
                        objectName: "AccountImage"
                        anchors.fill: parent
                        source: ImageAddress.web(shell.page.AccountImage.source)
                        fillMode: Image.PreserveAspectCrop
                        asynchronous: true
                    }
                }
                PlainLabel {
                    objectName: "UserName"
                    Layout.fillWidth: true
                    text: shell.page.UserName.text
                    elide: Text.ElideRight
                }
            }

            ListView {
                id: menu
                objectName: "SplitViewTopList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                model: shell.page.SplitViewTopList.itemsSource
                currentIndex: shell.page.SplitViewTopList.selectedIndex
                interactive: false
                delegate: PlainItemDelegate {
                    id: entry
                    required property var modelData
                    required property int index
                    objectName: "MenuEntry" + index
                    width: menu.width
                    height: 48
                    highlighted: ListView.isCurrentItem
                    contentItem: RowLayout {
                        spacing: 16
                        GlyphIcon { Layout.preferredWidth: 24; glyph: entry.modelData.icon }
                        PlainLabel { Layout.fillWidth: true; text: entry.modelData.title; elide: Text.ElideRight }
                    }
                    onClicked: {
                        shell.page.SplitViewTopList.selectedIndex = index
                        shell.page.SplitViewTopList_ItemClick(index)
                    }
                }
            }

            PlainItemDelegate {
                objectName: "DownloadsListView"
                Layout.fillWidth: true
                Layout.preferredHeight: 48
                visible: ValueConverters.visible("DownloadCountButtonConverter", shell.page.ActiveDownloads.count)
                highlighted: shell.page.DownloadsListView.selectedIndex === 0
                contentItem: RowLayout {
                    spacing: 16
                    Item {
                        Layout.preferredWidth: 24
                        Layout.preferredHeight: 24
                        GlyphIcon { anchors.centerIn: parent; glyph: "\uE118" }
                        Rectangle {
                            objectName: "DownloadIteratorBorder"
                            x: 12; y: -6
                            width: Math.max(18, counter.implicitWidth + 8)
                            height: 18
                            radius: 9
                            color: Universal.accent
                            PlainLabel {
                                id: counter
                                objectName: "ActiveDownloadIterator"
                                anchors.centerIn: parent
                                font.pixelSize: 11
                                text: ValueConverters.convert("ActiveDownloadsCountConverter", shell.page.ActiveDownloads.count)
                            }
                        }
                    }
                    PlainLabel { Layout.fillWidth: true; text: "Загрузки"; elide: Text.ElideRight }
                }
                onClicked: {
                    shell.page.DownloadsListView.selectedIndex = 0
                    shell.page.DownloadsListView_ItemClick()
                }
            }

            PlainItemDelegate {
                objectName: "SettingsButton"
                Layout.fillWidth: true
                Layout.preferredHeight: 48
                contentItem: RowLayout {
                    spacing: 16
                    GlyphIcon { Layout.preferredWidth: 24; text: "settings" }
                    PlainLabel { Layout.fillWidth: true; text: "Настройки"; elide: Text.ElideRight }
                }
                onClicked: shell.page.SettingsButton_Click()
            }
        }
    }

    // A narrow window's open pane lies over the content; a tap beside it closes it.
    MouseArea {
        anchors.fill: parent
        z: 1
        visible: shell.paneOpen && !shell.wide
        onClicked: shell.page.SplitViewControlButton()
        Rectangle { anchors.fill: parent; color: "black"; opacity: 0.4 }
    }

    ColumnLayout {
        anchors { fill: parent; leftMargin: shell.wide ? shell.paneWidth : 0 }
        spacing: 0

        RowLayout {
            id: header
            objectName: "HeaderGrid"
            Layout.fillWidth: true
            Layout.preferredHeight: 48
            spacing: 0
            IconButton {
                objectName: "SplitToggleButton"
                visible: !shell.wide
                iconName: "menu"
                onClicked: shell.page.SplitViewControlButton()
            }
            IconButton {
                objectName: "BackButton"
                visible: App.navigation.backButtonVisible
                enabled: shell.page.ContentFrame.canGoBack
                iconName: "arrow_back"
                onClicked: App.navigation.requestBack()
            }
            PlainLabel {
                objectName: "TitlePage"
                Layout.fillWidth: true
                Layout.leftMargin: 8
                visible: shell.page.TitlePage.visible
                text: shell.page.TitlePage.text
                font.pixelSize: 18
                font.bold: true
                elide: Text.ElideRight
            }
            PlainTextField {
                id: searchBox
                objectName: "HeaderSearchBox"
                Layout.fillWidth: !shell.page.TitlePage.visible
                Layout.preferredWidth: shell.page.TitlePage.visible ? 0 : -1
                Layout.rightMargin: 8
                visible: shell.page.HeaderSearchBox.enabled
                enabled: shell.page.HeaderSearchBox.enabled
                opacity: shell.page.HeaderSearchBox.opacity
                placeholderText: "Поиск"
                onTextChanged: shell.page.HeaderSearchBox.text = text
                onAccepted: shell.page.HeaderSearchBox_QuerySubmitted(text)
                onActiveFocusChanged: if (!activeFocus && shell.page.HeaderSearchBox.enabled) shell.page.HeaderSearchBox_LostFocus()
                Connections {
                    target: shell.page
                    function onSearchBoxFocusRequested() { searchBox.forceActiveFocus(Qt.MouseFocusReason) }
                }
            }
            IconButton {
                objectName: "ShowSearchButton"
                visible: shell.page.ShowSearchButton.visible
                iconName: "search"
                onClicked: shell.page.ShowSearchButton_Click()
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            FrameView {
                objectName: "ContentFrame"
                anchors.fill: parent
                frame: shell.page.ContentFrame
            }
            NotifyView {
                anchors { left: parent.left; right: parent.right; top: parent.top }
                notify: shell.page.MainNotyfi
            }
        }

        MediaPlayerControlView {
            Layout.fillWidth: true
            control: shell.page.Player
        }
    }
}
