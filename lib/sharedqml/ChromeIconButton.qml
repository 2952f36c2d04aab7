// The square icon-or-symbol button of the dark window chrome, with the same colours whether
// or not a window is captured. After a click the hover look and the tool tip stay away until
// the pointer leaves, so that a button the pointer rests on no longer looks clickable.
import QtQuick
import QtQuick.Controls.impl

Item {
    id: button

    property string iconSource: ""
    property string symbol: ""
    property string toolTipText: ""
    property int iconSize: 16
    property int symbolSize: 14
    property int symbolOffsetX: 0
    property int symbolOffsetY: 0
    property bool suppressHoverUntilExit: false
    // A disabled mouse area keeps its last containsMouse; it sees no pointer.
    readonly property bool visualHovered: mouseArea.enabled && mouseArea.containsMouse
                                          && !suppressHoverUntilExit

    readonly property color tint: visualHovered ? "#F9C712" : "#D8E5F7"
    readonly property bool showsSymbol: iconSource === ""

    signal clicked()

    implicitWidth: 28
    implicitHeight: 28
    opacity: enabled ? 1.0 : 0.38

    Rectangle {
        objectName: "chromeIconButtonBackground"
        anchors.fill: parent
        radius: 6
        color: mouseArea.pressed ? "#1B2D48"
                                 : button.visualHovered ? "#284A79" : "transparent"
        border.width: button.visualHovered || mouseArea.pressed ? 1 : 0
        border.color: "#F9C712"
    }

    ColorImage {
        objectName: "chromeIconButtonIcon"
        anchors.centerIn: parent
        visible: !button.showsSymbol
        source: button.iconSource
        width: button.iconSize
        height: button.iconSize
        sourceSize: Qt.size(button.iconSize, button.iconSize)
        fillMode: Image.PreserveAspectFit
        smooth: true
        antialiasing: true
        color: button.tint
    }

    Canvas {
        id: cross

        // Everything the drawing depends on; a change of any of them repaints at once.
        readonly property var paintInputs: [button.symbolSize, button.symbolOffsetX,
                                            button.symbolOffsetY, button.visualHovered,
                                            mouseArea.containsMouse, mouseArea.pressed]

        objectName: "chromeIconButtonCross"
        visible: button.showsSymbol && button.symbol === "X"
        width: button.symbolSize
        height: button.symbolSize
        anchors.centerIn: parent
        anchors.horizontalCenterOffset: button.symbolOffsetX
        anchors.verticalCenterOffset: button.symbolOffsetY

        onPaintInputsChanged: requestPaint()
        onPaint: {
            const context = getContext("2d")
            const far = button.symbolSize - 2
            context.reset()
            context.lineWidth = 1.8
            context.lineCap = "round"
            context.strokeStyle = button.tint
            context.beginPath()
            context.moveTo(2, 2)
            context.lineTo(far, far)
            context.moveTo(far, 2)
            context.lineTo(2, far)
            context.stroke()
        }
    }

    Text {
        objectName: "chromeIconButtonSymbol"
        x: button.symbolOffsetX
        y: button.symbolOffsetY
        width: button.width
        height: button.height
        visible: button.showsSymbol && button.symbol !== "X"
        text: button.symbol
        font.bold: true
        font.pixelSize: button.symbolSize
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: button.tint
    }

    RRToolTip {
        below: true
        visible: button.visualHovered && button.toolTipText !== ""
        text: button.toolTipText
    }

    MouseArea {
        id: mouseArea

        anchors.fill: parent
        enabled: button.enabled
        hoverEnabled: true
        onPressed: button.suppressHoverUntilExit = false
        onClicked: {
            button.clicked()
            button.suppressHoverUntilExit = true
        }
        onExited: button.suppressHoverUntilExit = false
    }
}
