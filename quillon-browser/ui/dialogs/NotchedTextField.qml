// The one-line text field of the small dialogs: a dark rounded box whose outline leaves a
// notch in its top edge for the floating hint. The outline turns golden with the keyboard
// focus.
import QtQuick
import QtQuick.Templates as T

T.TextField {
    id: field

    property alias hint: hintLabel.text
    readonly property color outlineColor: activeFocus ? "#F9C712" : "#355D93"

    implicitWidth: 200
    implicitHeight: 42
    topPadding: 14
    bottomPadding: 6
    leftPadding: 18
    rightPadding: 14
    verticalAlignment: TextInput.AlignVCenter
    font.pixelSize: 13
    color: "#EAF2FF"
    selectionColor: "#4A90E2"
    selectedTextColor: "#EAF2FF"
    selectByMouse: true

    cursorDelegate: Rectangle {
        width: 1
        color: "#F9C712"
        visible: field.cursorVisible
    }

    Text {
        id: hintLabel
        objectName: "notchedHint"
        x: 18
        y: 0
        z: 2
        font.pixelSize: 11
        color: "#7FA2D0"
    }

    background: Item {
        Rectangle {
            anchors.fill: parent
            anchors.topMargin: 8
            radius: 8
            color: "#D80A1628"
        }

        Canvas {
            id: outline
            objectName: "notchedOutline"
            anchors.fill: parent

            readonly property color strokeColor: field.outlineColor

            onStrokeColorChanged: requestPaint()
            onWidthChanged: requestPaint()
            onHeightChanged: requestPaint()
            onPaint: {
                const ctx = getContext("2d")
                ctx.clearRect(0, 0, width, height)
                ctx.strokeStyle = strokeColor
                ctx.lineWidth = 1
                const top = 8.5
                const r = 8
                const w = width - 0.5
                const h = height - 0.5
                const gapStart = hintLabel.x - 6
                const gapEnd = hintLabel.x + hintLabel.implicitWidth + 6
                ctx.beginPath()
                ctx.moveTo(r, top)
                ctx.lineTo(Math.max(r, gapStart), top)
                ctx.moveTo(Math.min(w - r, gapEnd), top)
                ctx.lineTo(w - r, top)
                ctx.quadraticCurveTo(w, top, w, top + r)
                ctx.lineTo(w, h - r)
                ctx.quadraticCurveTo(w, h, w - r, h)
                ctx.lineTo(r, h)
                ctx.quadraticCurveTo(0.5, h, 0.5, h - r)
                ctx.lineTo(0.5, top + r)
                ctx.quadraticCurveTo(0.5, top, r, top)
                ctx.stroke()
            }
        }
    }
}
