import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import QtQuick.Layouts
import Zandole

// The sign-in page: login, password, the captcha when the endpoint asks for one, and
// the validation page over the form when the endpoint sends the user there.
Item {
    id: root
    required property var page
    objectName: "AuthPage"

    readonly property bool captchaShown: page.captchaImage.visible

    ColumnLayout {
        id: form
        objectName: "splog"
        visible: root.page.splog.visible
        anchors.centerIn: parent
        width: Math.min(root.width - 48, 340)
        spacing: 12

        PlainLabel {
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: 8
            text: "Zandole"
            font.pixelSize: 32
            font.weight: Font.Light
        }
        PlainLabel {
            Layout.fillWidth: true
            text: "Вход через Ormelo"
            horizontalAlignment: Text.AlignHCenter
            color: Universal.baseMediumColor
        }
        PlainTextField {
            id: login
            objectName: "loginTextBox"
            Layout.fillWidth: true
            placeholderText: "Телефон или эл. почта"
            focus: true
            text: root.page.loginTextBox.text
            inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
            onTextEdited: root.page.loginTextBox.text = text
            onAccepted: password.forceActiveFocus()
        }
        PlainTextField {
            id: password
            objectName: "pasPasswordBox"
            Layout.fillWidth: true
            placeholderText: "Пароль"
            echoMode: TextInput.Password
            inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
            onTextChanged: root.page.pasPasswordBox.setPassword(text)
            onAccepted: root.captchaShown ? captchaAnswer.forceActiveFocus() : root.page.StartEnterButtonClick()
        }
        Image {
            objectName: "captchaImage"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredHeight: 50
            Layout.preferredWidth: 130
            visible: root.captchaShown
            source: ImageAddress.web(root.page.captchaImage.source)
            fillMode: Image.PreserveAspectFit
            asynchronous: true
            cache: false
        }
        PlainTextField {
            id: captchaAnswer
            objectName: "captchaTextBox"
            Layout.fillWidth: true
            visible: root.captchaShown
            placeholderText: "Символы с картинки"
            text: root.page.captchaTextBox.text
            inputMethodHints: Qt.ImhNoPredictiveText
            onTextEdited: root.page.captchaTextBox.text = text
            onAccepted: root.page.StartEnterButtonClick()
        }
        PlainButton {
            id: signIn
            objectName: "SignInButton"
            Layout.fillWidth: true
            Layout.topMargin: 4
            text: "Войти"
            highlighted: true
            enabled: !root.page.signingIn
            onClicked: root.page.StartEnterButtonClick()
        }
        PolicyControlView {
            Layout.fillWidth: true
            Layout.topMargin: 12
        }
    }

    BusyIndicator {
        objectName: "ring"
        anchors.centerIn: parent
        running: root.page.ring.active
        visible: running
    }

    // Made once the validation page is asked for.
    ShownOnceLoader {
        anchors.fill: parent
        shown: root.page.webView.visible
        sourceComponent: AuthWebViewView { control: root.page.webView }
    }
}
