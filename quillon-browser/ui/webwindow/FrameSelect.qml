// The picker of a page's scrollable elements for an element auto-scroll capture: a faint veil
// with one yellow outline per candidate. A click on an outline reports that element and hides
// the picker; a left click elsewhere hides it without a choice, which the content takes as a
// cancel. The veil keeps every other press, the wheel and hover from the page beneath, so the
// candidates' positions, measured on the still page, stay right.
import QtQuick

Item {
    id: main

    signal ok(double x, double y, double w, double h, int i, string className)

    function clearModel() {
        rectModel.clear()
    }

    // Largest first: later entries lie above earlier ones, so a nested element stays
    // reachable over its own area.
    function sortAndSet(entries) {
        entries.sort((a, b) => b.area > a.area ? 1 : (b.area < a.area ? -1 : 0))
        for (const entry of entries)
            rectModel.append(entry)
    }

    anchors.fill: parent
    visible: false
    layer.enabled: true
    layer.samples: 8

    ListModel {
        id: rectModel
    }

    Rectangle {
        objectName: "frameSelectVeil"
        anchors.fill: parent
        color: "black"
        opacity: 0.1

        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            // Right and middle presses are taken too, so that they never reach the page
            // (its context menu, a link opened in a new tab); only the left click hides.
            acceptedButtons: Qt.LeftButton | Qt.RightButton | Qt.MiddleButton
            onClicked: (mouse) => {
                if (mouse.button === Qt.LeftButton)
                    main.visible = false
            }
            onWheel: (wheel) => wheel.accepted = true
        }
    }

    Repeater {
        id: divs
        model: rectModel

        Rectangle {
            required property real rectX
            required property real rectY
            required property real rectWidth
            required property real rectHeight
            required property real rawx
            required property real rawy
            required property int i
            required property string className

            objectName: "frameSelectRect" + i
            x: rectX
            y: rectY
            width: rectWidth
            height: rectHeight
            border.width: 1
            border.color: "#F9C712"
            color: pointer.containsMouse ? "#33F9C712" : "#1AF9C712"

            // No wheel handler: the wheel goes on to the veil.
            MouseArea {
                id: pointer
                anchors.fill: parent
                hoverEnabled: true
                scrollGestureEnabled: true
                acceptedButtons: Qt.LeftButton
                onClicked: {
                    main.ok(rawx, rawy, rectWidth, rectHeight, i, className)
                    main.visible = false
                }
            }
        }
    }
}
