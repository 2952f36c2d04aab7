// The resize border of a frameless window: eight zones along the inside of its edges that
// hand a left press to the window system's interactive resize. A maximised or full-screen
// window has no border, so the zones go with it and presses there reach the content.
import QtQuick

Item {
    id: area

    property var targetWindow
    property int edgeSize: 7
    readonly property bool canResize: !!targetWindow
                                      && targetWindow.visibility !== Window.Maximized
                                      && targetWindow.visibility !== Window.FullScreen

    // A side zone runs between the corner squares; in an area too small for both it has no
    // length (anchored to both ends, it would have a negative one).
    function sideLength(length) {
        return Math.max(0, length - 2 * edgeSize)
    }

    component ResizeZone: MouseArea {
        required property int resizeEdges

        acceptedButtons: Qt.LeftButton
        hoverEnabled: true
        preventStealing: true
        onPressed: (mouse) => {
            if (mouse.button === Qt.LeftButton && area.targetWindow)
                area.targetWindow.startSystemResize(resizeEdges)
        }
    }

    anchors.fill: parent
    visible: canResize

    ResizeZone {
        objectName: "resizeTopLeft"
        anchors.left: parent.left
        anchors.top: parent.top
        width: area.edgeSize
        height: area.edgeSize
        resizeEdges: Qt.TopEdge | Qt.LeftEdge
        cursorShape: Qt.SizeFDiagCursor
    }
    ResizeZone {
        objectName: "resizeTopRight"
        anchors.right: parent.right
        anchors.top: parent.top
        width: area.edgeSize
        height: area.edgeSize
        resizeEdges: Qt.TopEdge | Qt.RightEdge
        cursorShape: Qt.SizeBDiagCursor
    }
    ResizeZone {
        objectName: "resizeBottomLeft"
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        width: area.edgeSize
        height: area.edgeSize
        resizeEdges: Qt.BottomEdge | Qt.LeftEdge
        cursorShape: Qt.SizeBDiagCursor
    }
    ResizeZone {
        objectName: "resizeBottomRight"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        width: area.edgeSize
        height: area.edgeSize
        resizeEdges: Qt.BottomEdge | Qt.RightEdge
        cursorShape: Qt.SizeFDiagCursor
    }
    ResizeZone {
        objectName: "resizeTop"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.leftMargin: area.edgeSize
        width: area.sideLength(area.width)
        height: area.edgeSize
        resizeEdges: Qt.TopEdge
        cursorShape: Qt.SizeVerCursor
    }
    ResizeZone {
        objectName: "resizeBottom"
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.leftMargin: area.edgeSize
        width: area.sideLength(area.width)
        height: area.edgeSize
        resizeEdges: Qt.BottomEdge
        cursorShape: Qt.SizeVerCursor
    }
    ResizeZone {
        objectName: "resizeLeft"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.topMargin: area.edgeSize
        width: area.edgeSize
        height: area.sideLength(area.height)
        resizeEdges: Qt.LeftEdge
        cursorShape: Qt.SizeHorCursor
    }
    ResizeZone {
        objectName: "resizeRight"
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: area.edgeSize
        width: area.edgeSize
        height: area.sideLength(area.height)
        resizeEdges: Qt.RightEdge
        cursorShape: Qt.SizeHorCursor
    }
}
