import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import Zandole

// The note under the sign-in form.
PlainLabel {
    id: root
    property PolicyControl control: PolicyControl {}
    objectName: "PolicyControl"
    wrapMode: Text.Wrap
    horizontalAlignment: Text.AlignHCenter
    font.pixelSize: 12
    color: Universal.baseMediumColor
    text: "Логин и пароль передаются только серверу входа Ormelo. Приложение не хранит пароль: "
          + "после входа оно запоминает лишь ключ доступа, в хранилище паролей системы."
}
