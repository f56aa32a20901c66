import QtQuick
import QtQuick.Controls

// A Label that shows the characters it holds (see PlainText).
Label {
    textFormat: Text.PlainText
}
