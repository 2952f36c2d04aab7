// One entry of XAPTMenu. A hidden entry takes no height, so the menu closes up around it.
import QtQuick
import QtQuick.Controls

MenuItem {
    id: control

    implicitWidth: Math.max(190, itemText.implicitWidth + leftPadding + rightPadding)
    implicitHeight: 30
    height: visible ? implicitHeight : 0
    leftPadding: 12
    rightPadding: 12
    topPadding: 0
    bottomPadding: 0

    contentItem: Text {
        id: itemText
        text: control.text
        font.pixelSize: 12
        font.bold: control.highlighted
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignVCenter
        color: !control.enabled ? "#6E7E96"
                                : control.highlighted ? "#FFFFFF" : "#D8E5F7"
    }

    // Disabled first, so a disabled entry never shows a highlight; pressed before highlighted.
    background: Rectangle {
        radius: 6
        color: !control.enabled ? "transparent"
                                : control.pressed ? "#1B2D48"
                                                  : control.highlighted ? "#284A79" : "transparent"
        border.color: "#F9C712"
        border.width: control.enabled && control.highlighted ? 1 : 0
    }
}
