// The vertical scroll bar of the live panels' lists and texts, in the panel palette; shown only
// while part of the content is hidden.
import QtQuick
import QtQuick.Templates as T

T.ScrollBar {
    id: control

    property bool screenshotMode: false

    ForensicPanelTheme {
        id: panelTheme
        screenshotMode: control.screenshotMode
    }

    orientation: Qt.Vertical
    implicitWidth: 12
    padding: 2
    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    policy: T.ScrollBar.AsNeeded
    visible: size > 0 && size < 0.999

    contentItem: Rectangle {
        implicitWidth: 6
        implicitHeight: 40
        radius: 3
        color: control.pressed ? panelTheme.accent
                               : control.hovered ? panelTheme.scrollThumbHover
                                                 : panelTheme.scrollThumb
    }

    background: Rectangle {
        color: panelTheme.surface
        border.width: 1
        border.color: panelTheme.divider
    }
}
