import QtQuick
import QtQuick.Templates as T

// The case manager's check box: a translucent dark box outlined in blue, light
// blue under the pointer and yellow when checked, with a yellow tick.
T.CheckBox {
    id: control

    padding: 0
    spacing: 8
    // The caption's implicit width already holds its left padding, so indicator
    // and spacing count twice; forms are laid out on that width.
    implicitWidth: indicator.implicitWidth + spacing + contentItem.implicitWidth
    implicitHeight: Math.max(indicator.implicitHeight, contentItem.implicitHeight)

    indicator: Rectangle {
        implicitWidth: 18
        implicitHeight: 18
        x: control.leftPadding
        y: Math.round((control.height - height) / 2)
        radius: 4
        color: control.enabled ? "#D80A1628" : "#0B1728"
        border.width: 1
        border.color: {
            if (!control.enabled)
                return "#253B5A"
            if (control.checked)
                return "#F9C712"
            return control.hovered ? "#7FA2D0" : "#355D93"
        }

        Canvas {
            objectName: "checkTick"
            width: 12
            height: 12
            anchors.centerIn: parent
            visible: control.checked
            // The stroke's colour is read while painting.
            readonly property bool controlEnabled: control.enabled
            onVisibleChanged: requestPaint()
            onControlEnabledChanged: requestPaint()

            onPaint: {
                const context = getContext("2d")
                context.clearRect(0, 0, width, height)
                context.strokeStyle = control.enabled ? "#F9C712" : "#6F819D"
                context.lineWidth = 2
                context.lineCap = "round"
                context.lineJoin = "round"
                context.beginPath()
                context.moveTo(2, 6)
                context.lineTo(5, 9)
                context.lineTo(10, 3)
                context.stroke()
            }
        }
    }

    contentItem: Text {
        text: control.text
        color: control.enabled ? "#EAF2FF" : "#52647D"
        font.pointSize: Style.selectionTextPointSize
        font.pixelSize: Style.selectionTextPixelSize
        leftPadding: control.indicator.implicitWidth + control.spacing
        verticalAlignment: Text.AlignVCenter
    }
}
