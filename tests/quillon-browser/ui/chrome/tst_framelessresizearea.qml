import QtQuick
import QtTest
import ThemeTesting
import "qrc:/"

// The resize zones' places, sizes, cursors and edges in an area given the test's own window.
Item {
    id: root
    width: 320
    height: 200

    Rectangle {
        id: holder
        width: 200
        height: 120
        color: "#0A182B"

        FramelessResizeArea {
            id: area
            targetWindow: root.Window.window
        }
    }

    ThemeCase {
        name: "FramelessResizeArea"

        // In declaration order, which is also the stacking order.
        readonly property var zones: [
            { name: "resizeTopLeft", edges: Qt.TopEdge | Qt.LeftEdge, cursor: Qt.SizeFDiagCursor },
            { name: "resizeTopRight", edges: Qt.TopEdge | Qt.RightEdge,
              cursor: Qt.SizeBDiagCursor },
            { name: "resizeBottomLeft", edges: Qt.BottomEdge | Qt.LeftEdge,
              cursor: Qt.SizeBDiagCursor },
            { name: "resizeBottomRight", edges: Qt.BottomEdge | Qt.RightEdge,
              cursor: Qt.SizeFDiagCursor },
            { name: "resizeTop", edges: Qt.TopEdge, cursor: Qt.SizeVerCursor },
            { name: "resizeBottom", edges: Qt.BottomEdge, cursor: Qt.SizeVerCursor },
            { name: "resizeLeft", edges: Qt.LeftEdge, cursor: Qt.SizeHorCursor },
            { name: "resizeRight", edges: Qt.RightEdge, cursor: Qt.SizeHorCursor }]

        function init() {
            holder.width = 200
            holder.height = 120
            area.edgeSize = 7
            area.targetWindow = root.Window.window
        }

        function zone(name) {
            for (let i = 0; i < area.children.length; ++i)
                if (area.children[i].objectName === name)
                    return area.children[i]
            return null
        }

        // Each row's rectangles follow the zones' order: x, y, width, height.
        function test_zones_data() {
            return [{ tag: "200 x 120, edge 7", width: 200, height: 120, edge: 7,
                      rects: [[0, 0, 7, 7], [193, 0, 7, 7], [0, 113, 7, 7], [193, 113, 7, 7],
                              [7, 0, 186, 7], [7, 113, 186, 7],
                              [0, 7, 7, 106], [193, 7, 7, 106]] },
                    { tag: "edge changed to 12", width: 200, height: 120, edge: 12,
                      rects: [[0, 0, 12, 12], [188, 0, 12, 12], [0, 108, 12, 12],
                              [188, 108, 12, 12], [12, 0, 176, 12], [12, 108, 176, 12],
                              [0, 12, 12, 96], [188, 12, 12, 96]] },
                    { tag: "edge changed to 1", width: 200, height: 120, edge: 1,
                      rects: [[0, 0, 1, 1], [199, 0, 1, 1], [0, 119, 1, 1], [199, 119, 1, 1],
                              [1, 0, 198, 1], [1, 119, 198, 1],
                              [0, 1, 1, 118], [199, 1, 1, 118]] },
                    { tag: "narrower than two edges", width: 10, height: 120, edge: 7,
                      rects: [[0, 0, 7, 7], [3, 0, 7, 7], [0, 113, 7, 7], [3, 113, 7, 7],
                              [7, 0, 0, 7], [7, 113, 0, 7], [0, 7, 7, 106], [3, 7, 7, 106]] },
                    { tag: "lower than two edges", width: 200, height: 12, edge: 7,
                      rects: [[0, 0, 7, 7], [193, 0, 7, 7], [0, 5, 7, 7], [193, 5, 7, 7],
                              [7, 0, 186, 7], [7, 5, 186, 7], [0, 7, 7, 0], [193, 7, 7, 0]] }]
        }
        function test_zones(data) {
            holder.width = data.width
            holder.height = data.height
            // Changed while shown: every zone follows at once.
            wait(0)
            area.edgeSize = data.edge
            verify(area.visible)
            compare(area.children.length, zones.length)
            for (let i = 0; i < zones.length; ++i) {
                const z = zone(zones[i].name)
                verify(z, zones[i].name)
                compare(area.children[i], z, zones[i].name + " in its place of the stack")
                const r = data.rects[i]
                compare(Qt.rect(z.x, z.y, z.width, z.height), Qt.rect(r[0], r[1], r[2], r[3]),
                        zones[i].name)
                compare(z.resizeEdges, zones[i].edges, zones[i].name + " edges")
                compare(z.cursorShape, zones[i].cursor, zones[i].name + " cursor")
                compare(z.acceptedButtons, Qt.LeftButton, zones[i].name + " buttons")
                verify(z.hoverEnabled && z.preventStealing, zones[i].name)
            }
        }

        // Which zone takes a press at a point: the topmost one there, or none inside.
        function test_zoneAt_data() {
            return [{ tag: "corner", x: 0, y: 0, zone: "resizeTopLeft" },
                    { tag: "corner's last pixel", x: 6, y: 6, zone: "resizeTopLeft" },
                    { tag: "top row at x = e", x: 7, y: 0, zone: "resizeTop" },
                    { tag: "top row before the right corner", x: 192, y: 6, zone: "resizeTop" },
                    { tag: "right corner", x: 193, y: 0, zone: "resizeTopRight" },
                    { tag: "left column below the corner", x: 0, y: 7, zone: "resizeLeft" },
                    { tag: "bottom-right pixel", x: 199, y: 119, zone: "resizeBottomRight" },
                    { tag: "bottom row", x: 100, y: 113, zone: "resizeBottom" },
                    { tag: "inside", x: 7, y: 7, zone: "" },
                    { tag: "centre", x: 100, y: 60, zone: "" },
                    { tag: "overlapping corners", width: 10, x: 5, y: 3, zone: "resizeTopRight" },
                    { tag: "overlapping lower corners", width: 10, x: 4, y: 115,
                      zone: "resizeBottomRight" }]
        }
        function test_zoneAt(data) {
            holder.width = data.width || 200
            const found = area.childAt(data.x, data.y)
            compare(found ? found.objectName : "", data.zone)
        }

        function test_noWindowNoZones() {
            area.targetWindow = undefined
            verify(!area.canResize)
            verify(!area.visible)
            area.targetWindow = root.Window.window
            verify(area.canResize)
            verify(area.visible)
        }
    }
}
