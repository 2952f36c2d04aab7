import QtQuick
import QtQuick.Controls.impl
import QtQuick.Layouts
import QtQuick.Shapes

// A half disc right of (centerX, centerY) offering three support requests.
// It covers its whole parent while shown, so that a click anywhere reaches
// it; it hides itself when the pointer leaves the disc, moves left of the
// centre out of the band, or after any click. A host sets the centre first,
// then shows it: the centre alone reruns the hit test.
Item {
    id: popup
    anchors.fill: parent
    visible: false

    property string imageSupportTicketPath: "qrc:/svg/support_ticket"
    property string imageFeaturePath: "qrc:/svg/feature"
    property string imageBugPath: "qrc:/svg/bug"
    property int restrictedHeigth: 30
    property int rectHeight: 300
    property int centerX: 0
    property int centerY: 0
    property alias mouseX: veilArea.mouseX
    property alias mouseY: veilArea.mouseY
    readonly property bool containsMouse: hitTest(mouseX - centerX, mouseY - centerY,
                                                  rectHeight / 2, restrictedHeigth)

    signal ok(var title)

    layer.enabled: true
    layer.samples: 8

    function clearSectors() {
        for (const sector of [top, middle, bottom]) {
            sector.selected = false
            sector.pressed = false
        }
    }

    function select(chosen) {
        for (const sector of [top, middle, bottom]) {
            if (sector === chosen)
                continue
            sector.selected = false
            sector.pressed = false
        }
        chosen.selected = true
    }

    // Straight above or below the centre no sector matches and the selection
    // stays as it was.
    function hitTest(dx, dy, radius, band) {
        if (dx < 0 && (dy > band || dy < -band))
            visible = false
        const angle = 180 * Math.atan2(dy, dx) / Math.PI
        if (dx * dx + dy * dy >= radius * radius) {
            clearSectors()
            visible = false
            return false
        }
        if (dx < 0) {
            clearSectors()
            return false
        }
        if (angle > -45 && angle < 45)
            select(middle)
        else if (angle > -90 && angle < 0)
            select(top)
        else if (angle > 0 && angle < 90)
            select(bottom)
        return true
    }

    function selectedSector() {
        for (const sector of [top, bottom, middle])
            if (sector.selected)
                return sector
        return null
    }

    component Sector: Shape {
        id: sector

        property bool selected: false
        property bool pressed: false
        property point from
        property point to
        property string label
        property string icon
        property point contentAt
        property bool vertical: true
        property bool labelFirst: false
        readonly property color contentColor: selected && !pressed ? "#1c365e" : "white"

        anchors.fill: parent

        ShapePath {
            strokeColor: "black"
            strokeWidth: 1
            fillColor: sector.selected ? "#F9C712" : "#1c365e"
            startX: popup.centerX
            startY: popup.centerY
            PathLine { x: sector.from.x; y: sector.from.y }
            PathArc {
                x: sector.to.x
                y: sector.to.y
                radiusX: popup.rectHeight / 2
                radiusY: popup.rectHeight / 2
                direction: PathArc.Clockwise
                useLargeArc: false
            }
            PathLine { x: popup.centerX; y: popup.centerY }
        }

        GridLayout {
            x: sector.contentAt.x
            y: sector.contentAt.y
            columns: sector.vertical ? 1 : 2
            rowSpacing: 4
            columnSpacing: 6

            ColorImage {
                Layout.row: sector.vertical && sector.labelFirst ? 1 : 0
                Layout.column: 0
                Layout.alignment: Qt.AlignCenter
                Layout.preferredWidth: 32
                Layout.preferredHeight: 32
                sourceSize: Qt.size(32, 32)
                source: sector.icon + ".svg"
                color: sector.contentColor
            }
            QuillonText {
                Layout.row: sector.vertical && !sector.labelFirst ? 1 : 0
                Layout.column: sector.vertical ? 0 : 1
                Layout.alignment: Qt.AlignCenter
                text: sector.label
                font.pointSize: 9
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideNone
                color: sector.contentColor
            }
        }
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
        opacity: 0.1

        MouseArea {
            id: veilArea
            objectName: "supportOptionsArea"
            anchors.fill: parent
            hoverEnabled: true
            onPressedChanged: {
                const sector = popup.selectedSector()
                if (sector)
                    sector.pressed = pressed
            }
            onClicked: {
                if (top.selected)
                    popup.ok(qsTr("Open Support Ticket"))
                else if (bottom.selected)
                    popup.ok(qsTr("Report Bug"))
                else if (middle.selected)
                    popup.ok(qsTr("Request new Feature"))
                popup.visible = false
            }
        }
    }

    Sector {
        id: top
        objectName: "supportOptionsTicket"
        from: Qt.point(popup.centerX, popup.centerY - popup.rectHeight / 2)
        to: Qt.point(popup.centerX + 106, popup.centerY - 106)
        label: qsTr("Support\nTicket")
        icon: popup.imageSupportTicketPath
        contentAt: Qt.point(popup.centerX + 10, popup.centerY - 120)
        labelFirst: true
    }
    Sector {
        id: middle
        objectName: "supportOptionsFeature"
        from: Qt.point(popup.centerX + 106, popup.centerY - 106)
        to: Qt.point(popup.centerX + 106, popup.centerY + 106)
        label: qsTr("New\nFeature\nRequest")
        icon: popup.imageFeaturePath
        contentAt: Qt.point(popup.centerX + 40, popup.centerY - 20)
        vertical: false
    }
    Sector {
        id: bottom
        objectName: "supportOptionsBug"
        from: Qt.point(popup.centerX + 106, popup.centerY + 106)
        to: Qt.point(popup.centerX, popup.centerY + popup.rectHeight / 2)
        label: qsTr("Report\na Bug")
        icon: popup.imageBugPath
        contentAt: Qt.point(popup.centerX + 10, popup.centerY + 40)
    }
}
