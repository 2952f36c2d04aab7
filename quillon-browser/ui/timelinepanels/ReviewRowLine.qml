// A line of a review row: a text that fills the width and one at its right, 8 px apart,
// both plain text and elided at the right.
import QtQuick
import QtQuick.Layouts

RowLayout {
    property alias leftText: left
    property alias rightText: right

    width: parent ? parent.width : implicitWidth
    spacing: 8

    Text {
        id: left
        Layout.fillWidth: true
        textFormat: Text.PlainText
        elide: Text.ElideRight
    }

    Text {
        id: right
        Layout.maximumWidth: implicitWidth
        textFormat: Text.PlainText
        elide: Text.ElideRight
        visible: text !== ""
    }
}
