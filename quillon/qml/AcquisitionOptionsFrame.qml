import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The "Acquisition options:" box of the acquisition forms: a dark rounded
// frame with its title on a tab over the top-left corner. The forms set its
// width and fill it with their switches.
GroupBox {
    id: box

    title: qsTr("Acquisition options:")
    Layout.alignment: Qt.AlignTop
    topPadding: 20
    leftPadding: 12
    rightPadding: 12
    bottomPadding: 12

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
            font.bold: true
            font.pointSize: Style.defaultTextPointSize
            color: "#EAF2FF"
        }
    }
}
