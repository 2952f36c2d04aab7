import QtQuick
import QtQuick.Controls

// A titled group of a case manager form: a dark rounded panel with its title
// as a small chip on the top edge. Children set the paddings they need below
// the chip.
GroupBox {
    id: box

    background: Rectangle {
        y: 8
        width: parent.width
        height: parent.height - 8
        radius: 8
        color: "#071426"
        border.width: 1
        border.color: "#315783"
    }

    label: Rectangle {
        x: 12
        y: -6
        width: titleText.implicitWidth + 12
        height: 20
        radius: 4
        color: "#071426"

        Text {
            id: titleText

            anchors.centerIn: parent
            text: box.title
            textFormat: Text.PlainText
            font.bold: true
            font.pointSize: Style.defaultTextPointSize
            color: "#EAF2FF"
        }
    }
}
