// The drop-down pattern of the browser's menus: an overlay over its whole host, hidden until
// the host shows it, with a faint dimming layer that catches every click and movement off the
// panel's rows. A click there hides the menu; so does a movement outside the zone the menu
// names in keepsOpenAt(). A chosen row hides the menu before its signal goes out.
import QtQuick

Item {
    id: menu

    property int centerX: 0
    property int centerY: 0
    property alias panel: panelArea
    default property alias panelContent: panelArea.data

    readonly property color rowHoverFill: "#284A79"
    readonly property color restingColour: "#D8E5F7"
    readonly property color activeColour: "#F9C712"

    // Whether the pointer at (x, y) of the menu keeps it open; each menu names its zone.
    function keepsOpenAt(x, y) {
        return false
    }

    // Hides the menu, then emits the row's signal, so that its handlers see it hidden.
    function choose(signalName) {
        visible = false
        menu[signalName]()
    }

    anchors.fill: parent
    visible: false

    Rectangle {
        anchors.fill: parent
        color: "black"
        opacity: 0.1
    }

    MouseArea {
        objectName: "dropDownDimmingLayer"
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        onClicked: menu.visible = false
        onPositionChanged: mouse => {
            if (!menu.keepsOpenAt(mouse.x, mouse.y))
                menu.visible = false
        }
    }

    Rectangle {
        id: panelArea
        color: "#142A4B"
    }
}
