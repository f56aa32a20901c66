import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import QtQuick.Layouts
import Zandole

// The settings: version, window mode, saved tracks, sign-out and the Last.fm account.
Item {
    id: root
    required property var page
    objectName: "Settings"

    Rectangle {
        anchors.fill: parent
        color: Universal.background
    }

    component SectionTitle: PlainLabel {
        Layout.topMargin: 16
        font.pixelSize: 18
        font.bold: true
    }
    component Hint: PlainLabel {
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        opacity: 0.7
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: content.implicitHeight + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: content
            x: 16
            y: 8
            width: Math.min(flick.width - 32, 640)
            spacing: 8

            SectionTitle { text: "О программе"; Layout.topMargin: 0 }
            PlainLabel {
                objectName: "Verion"
                text: root.page.Verion.text
            }

            SectionTitle { text: "Окно" }
            PlainSwitch {
                objectName: "ScreenModeToggle"
                Layout.fillWidth: true
                text: "Использовать всё окно"
                checked: root.page.ScreenModeToggle.checked
                onToggled: root.page.setScreenModeOn(checked)
            }

            SectionTitle { text: "Сохраненные" }
            Hint { text: "Очищает список сохраненных треков. Загруженные файлы остаются в папке музыки." }
            PlainButton {
                objectName: "ClearLocalButton"
                text: "Очистить список"
                enabled: root.page.ClearLocalButton.enabled
                onClicked: root.page.ClearLocalButton_Click()
            }

            SectionTitle { text: "Аккаунт" }
            PlainButton {
                objectName: "ExitButton"
                text: "Выйти из аккаунта"
                onClicked: root.page.ExitButton_Click()
            }

            SectionTitle { text: "Last.fm" }
            Item {
                id: lastFmPanel
                objectName: "LastFmAccPanel"
                Layout.fillWidth: true
                implicitHeight: lastFmGrid.implicitHeight
                visible: root.page.LastFmAccPanel.visible

                GridLayout {
                    id: lastFmGrid
                    objectName: "LastFmAccGrid"
                    // The panel's data context is the page's Last.fm account, both ways.
                    property var dataContext: root.page.ViewModel
                    onDataContextChanged: if (dataContext !== root.page.ViewModel) root.page.ViewModel = dataContext
                    readonly property string accountName: dataContext ? dataContext.name : ""

                    width: parent.width
                    columns: 1
                    rowSpacing: 8

                    // Signed out.
                    Hint {
                        objectName: "LastFmSignedOut"
                        visible: ValueConverters.visible("LastFmFalseConverter", lastFmGrid.accountName)
                        text: "Подключите аккаунт Last.fm, чтобы отправлять в него прослушанные треки."
                    }
                    PlainButton {
                        objectName: "LastFmAuth"
                        visible: ValueConverters.visible("LastFmFalseConverter", lastFmGrid.accountName)
                        text: "Войти в Last.fm"
                        onClicked: root.page.LastFmAuth_Click()
                    }

                    // Signed in.
                    PlainLabel {
                        objectName: "LastFmName"
                        Layout.fillWidth: true
                        visible: ValueConverters.visible("LastFmTrueConverter", lastFmGrid.accountName)
                        text: "Аккаунт: " + lastFmGrid.accountName
                        elide: Text.ElideRight
                    }
                    PlainSwitch {
                        objectName: "LastFmScrobble"
                        Layout.fillWidth: true
                        visible: ValueConverters.visible("LastFmTrueConverter", lastFmGrid.accountName)
                        text: "Скробблинг"
                        checked: lastFmGrid.dataContext ? lastFmGrid.dataContext.scrobble : false
                        onToggled: lastFmGrid.dataContext.scrobble = checked
                    }
                    PlainButton {
                        objectName: "LastFmExit"
                        visible: ValueConverters.visible("LastFmTrueConverter", lastFmGrid.accountName)
                        text: "Выйти из Last.fm"
                        onClicked: root.page.LastFmExit_Click()
                    }
                }
            }
        }
    }
}
