// The icon button of the acquisition windows' toolbars and rails: an icon tinted by state,
// an optional caption under it and an optional tool tip. It follows the capture flag of the
// controller itself, so a button on screen during a capture is drawn in the white palette.
import QtQuick
import QtQuick.Controls.impl

Item {
    id: button

    property alias textVisible: caption.visible
    property int size: 32
    property alias buttonText: caption.text
    property string toolTipText: ""
    property string visualImageSource: ""
    property bool containsMouse: false
    property bool isPressed: false
    property bool isChecked: false
    property int textPointSize: 8
    property bool hasText: buttonText !== ""
    property bool includeTextInHover: false
    property real visualWidth: 0
    readonly property real effectiveVisualWidth: visualWidth > 0 ? visualWidth : width
    property real iconSize: hasText
                            ? Math.min(size, Math.max(18, height - caption.implicitHeight - 10))
                            : Math.min(size, Math.max(12, Math.min(width, height) - 4))
    property bool activeVisualState: enabled && (containsMouse || isPressed || isChecked)
    property color iconColor: {
        if (!enabled)
            return capturing ? "#6D6D6D" : "#6F86A6"
        if (activeVisualState)
            return "#F9C712"
        return capturing ? "black" : "#D8E5F7"
    }

    // Documents loaded where the controller is not published draw the normal palette.
    readonly property bool capturing: typeof quillon !== "undefined" && quillon !== null
                                      && quillon.isScreenshot

    signal clicked(var anObject)
    signal mouseEnter()

    Rectangle {
        id: highlight
        readonly property bool coversCaption: button.includeTextInHover && button.hasText
        anchors.centerIn: parent
        width: coversCaption ? Math.max(0, button.effectiveVisualWidth - 8) : button.iconSize + 8
        height: coversCaption ? Math.max(0, button.height - 4) : button.iconSize + 8
        radius: 7
        color: button.activeVisualState ? "#284A79" : "transparent"
        border.width: button.activeVisualState ? 1 : 0
        border.color: "#F9C712"
    }

    ColorImage {
        id: icon
        x: Math.round((button.width - button.iconSize) / 2)
        y: button.hasText
           ? Math.max(4, Math.round((button.height - button.iconSize
                                     - caption.implicitHeight - 4) / 2))
           : Math.round((button.height - button.iconSize) / 2)
        width: button.iconSize
        height: button.iconSize
        source: button.visualImageSource
        sourceSize.width: button.iconSize
        sourceSize.height: button.iconSize
        color: button.iconColor
    }

    RRToolTip {
        below: true
        text: button.toolTipText
        visible: button.toolTipText !== "" && button.containsMouse && button.enabled
    }

    QuillonText {
        id: caption
        visible: text !== ""
        x: Math.round((button.width - button.effectiveVisualWidth) / 2) + 4
        y: icon.y + button.iconSize + 3
        width: button.effectiveVisualWidth - 8
        font.pointSize: button.textPointSize
        color: button.iconColor
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        elide: Text.ElideNone
    }

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        enabled: button.enabled
        onContainsMouseChanged: {
            button.containsMouse = containsMouse
            if (containsMouse)
                button.mouseEnter()
        }
        onPressedChanged: button.isPressed = pressed
        onClicked: button.clicked(button)
        // Handling the double click keeps its second click from counting as a click.
        onDoubleClicked: {}
    }
}
