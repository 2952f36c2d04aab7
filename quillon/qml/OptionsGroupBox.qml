import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The "Acquisition options:" box of the acquisition forms: 300 pixels wide,
// as high as its switches, its title on a small tab over the frame.
GroupBox {
    id: box

    implicitWidth: 300
    Layout.preferredWidth: 300
    Layout.minimumWidth: 300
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
