import QtQuick
import QtQuick.Controls

// A push button of the details panel's header: a bold label on a dark face, its border
// brighter while hovered or reached from the keyboard.
Button {
    id: headerButton

    required property Item timeline

    implicitHeight: 28
    padding: 0
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button

    contentItem: Text {
        text: headerButton.text
        color: headerButton.enabled ? "#D8E5F7" : "#6F819D"
        font.pixelSize: headerButton.timeline.secondaryFontSize
        font.bold: true
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Rectangle {
        radius: 7
        color: headerButton.pressed ? "#1B2D48" : headerButton.hovered ? "#284A79" : "#0A1628"
        border.width: headerButton.visualFocus ? 2 : 1
        border.color: headerButton.visualFocus || headerButton.hovered ? "#9CB9DE" : "#355D93"
    }
}
