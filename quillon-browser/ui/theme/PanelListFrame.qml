// The frame inside a panel that holds its list or text: the list surface in a soft 1 px
// outline, its content clipped to the rounded corners.
import QtQuick

Rectangle {
    id: frame

    required property ForensicPanelTheme theme

    radius: 9
    color: frame.theme.surface
    border.width: 1
    border.color: frame.theme.softBorder
    clip: true
}
