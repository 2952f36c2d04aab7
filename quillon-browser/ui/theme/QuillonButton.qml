// A push button whose fill and border the screen chooses; disabled it turns the style's grey.
// The covering mouse area takes the presses, so the button's own pressed state stays still.
import QtQuick
import QtQuick.Controls

Button {
    id: control

    property string backgroundColor: ""
    property string borderColor: ""

    hoverEnabled: false
    font.pointSize: 8

    background: Rectangle {
        radius: 5
        color: control.enabled ? control.colourOrNone(control.backgroundColor)
                               : Style.greyButtonColor
        border.color: control.colourOrNone(control.borderColor)
        border.width: control.enabled && clickArea.containsMouse ? 2 : 1
    }

    contentItem: Text {
        text: control.text
        font: control.font
        color: "black"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    // An empty colour name draws nothing rather than an invalid colour.
    function colourOrNone(name) {
        return name === "" ? "transparent" : name
    }

    MouseArea {
        id: clickArea
        anchors.fill: parent
        hoverEnabled: true
        onClicked: control.clicked()
    }
}
