// The cross that closes a live panel or its details popup. hoverSuppressed keeps it from
// looking hovered, tool tip included, while a popup opens under a resting pointer: the
// suppression ends when the pointer moves over the button or leaves it.
import QtQuick
import QtQuick.Controls

AbstractButton {
    id: button

    property string toolTipText: ""
    property bool screenshotMode: false
    property bool hoverSuppressed: false
    readonly property bool highlightedLook: down || (hovered && !hoverSuppressed) || visualFocus

    ForensicPanelTheme {
        id: panelTheme
        screenshotMode: button.screenshotMode
    }

    implicitWidth: 28
    implicitHeight: 28
    padding: 0
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: toolTipText

    onHoveredChanged: if (!hovered) hoverSuppressed = false
    onHoverSuppressedChanged: if (hoverSuppressed) pointer.restingAt = Qt.point(NaN, NaN)

    HoverHandler {
        id: pointer

        // Where the pointer was when it first reached the suppressed button.
        property point restingAt: Qt.point(NaN, NaN)

        onPointChanged: {
            if (!button.hoverSuppressed || !hovered)
                return
            const at = point.scenePosition
            if (isNaN(restingAt.x))
                restingAt = at
            else if (at.x !== restingAt.x || at.y !== restingAt.y)
                button.hoverSuppressed = false
        }
    }

    background: Rectangle {
        radius: 6
        color: button.down ? panelTheme.pressedSurface
                           : button.highlightedLook ? panelTheme.hoverSurface : "transparent"
        border.width: button.highlightedLook ? 1 : 0
        border.color: panelTheme.accent
    }

    contentItem: Item {
        Repeater {
            model: [45, -45]

            Rectangle {
                required property int modelData
                anchors.centerIn: parent
                width: 14
                height: 2
                radius: 1
                rotation: modelData
                color: button.highlightedLook ? panelTheme.accent : panelTheme.secondaryText
            }
        }
    }

    RRToolTip {
        text: button.toolTipText
        below: true
        delay: 750
        screenshotMode: button.screenshotMode
        visible: button.hovered && !button.hoverSuppressed
    }
}
