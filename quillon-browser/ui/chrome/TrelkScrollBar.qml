// The evidence review window's restyled standard scroll bar for its lists and its mail text.
// Built on the template, so no style fades or resizes the thumb.
import QtQuick
import QtQuick.Templates as T

T.ScrollBar {
    id: control

    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    policy: T.ScrollBar.AsNeeded
    minimumSize: 0.08
    padding: 0
    implicitWidth: vertical ? 12 : 100
    implicitHeight: vertical ? 100 : 12
    visible: policy === T.ScrollBar.AlwaysOn
             || (policy === T.ScrollBar.AsNeeded && size > 0 && size < 0.999)

    ScrollBarColours {
        id: colours
        screenshot: quillon.isScreenshot
        held: control.pressed
        hovered: control.hovered || control.active
    }

    background: Rectangle {
        implicitWidth: control.implicitWidth
        implicitHeight: control.implicitHeight
        radius: 6
        color: colours.trackFill
        border.width: 1
        border.color: colours.trackBorder
    }

    contentItem: Rectangle {
        implicitWidth: control.vertical ? 6 : 60
        implicitHeight: control.vertical ? 60 : 6
        radius: 3
        color: colours.thumbFill
        border.width: 1
        border.color: colours.thumbBorder
    }
}
