// The check box of the capture option dialogs: a dark square with a golden tick. Fixed colours:
// it looks the same whether or not its window is being captured.
import QtQuick
import QtQuick.Templates as T

T.CheckBox {
    id: control

    padding: 0
    spacing: 8

    // The content item's implicit width already holds the indicator and spacing; they are
    // counted again here, so 26 px of room follow the text.
    implicitWidth: implicitIndicatorWidth + spacing + implicitContentWidth
    implicitHeight: Math.max(implicitIndicatorHeight, implicitContentHeight)

    indicator: Rectangle {
        implicitWidth: 18
        implicitHeight: 18
        x: control.leftPadding
        y: Math.round((control.height - height) / 2)
        radius: 4
        border.width: 1
        color: control.enabled ? "#D80A1628" : "#141F30"
        border.color: control.checked ? "#F9C712" : control.hovered ? "#7FA2D0" : "#355D93"

        Canvas {
            id: checkMark
            width: 12
            height: 12
            anchors.centerIn: parent
            visible: control.checked

            onVisibleChanged: requestPaint()
            onPaint: {
                const ctx = getContext("2d")
                ctx.clearRect(0, 0, width, height)
                ctx.strokeStyle = "#F9C712"
                ctx.lineWidth = 2
                ctx.lineCap = "round"
                ctx.lineJoin = "round"
                ctx.beginPath()
                ctx.moveTo(2, 6)
                ctx.lineTo(5, 9)
                ctx.lineTo(10, 3)
                ctx.stroke()
            }
        }
    }

    contentItem: Text {
        text: control.text
        font.pixelSize: 12
        color: control.enabled ? "#EAF2FF" : "#6F819D"
        verticalAlignment: Text.AlignVCenter
        leftPadding: control.indicator.implicitWidth + control.spacing
    }
}
