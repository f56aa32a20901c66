import QtQuick

// Text that shows the characters it holds. Every text element of the views is this one
// (or PlainLabel): titles, names, queries and server messages come from outside, and
// Qt's AutoText would read markup in them (and fetch the images it names).
Text {
    textFormat: Text.PlainText
}
