import QtQuick
import QtQuick.Window
import "qrc:/rules"

// The host a browser would give the rule manager: a frameless window with the
// view, its resize areas over the frame, and a stand-in of the window that
// records what the view asks of the window manager.
Window {
    id: host

    property alias view: loader.item
    property var manager
    property var themePalette: null
    property bool darkTheme: true
    property bool embeddedMode: false

    readonly property alias windowStandIn: standIn

    width: 960
    height: 780
    flags: Qt.Window | Qt.FramelessWindowHint
    color: "transparent"

    QtObject {
        id: standIn
        property int visibility: Window.Windowed
        property var calls: []
        function record(call) { calls = calls.concat([call]); }
        function startSystemMove() { record("move"); }
        function startSystemResize(edges) { record("resize " + edges); }
        function showMinimized() { record("minimize"); }
        function close() {
            record("close");
            host.close();
        }
    }

    Loader {
        id: loader
        anchors.fill: parent
        sourceComponent: Component {
            RuleManagerView {
                manager: host.manager
                hostWindow: host.embeddedMode ? null : standIn
                embeddedMode: host.embeddedMode
                themePalette: host.themePalette
                darkTheme: host.darkTheme
            }
        }
    }

    Item {
        width: parent.width
        height: 50
        RuleManagerView.TitleResizeArea {
            objectName: "titleResizeArea"
            targetWindow: host.embeddedMode ? null : standIn
        }
    }

    Item {
        y: 50
        width: parent.width
        height: parent.height - 50
        RuleManagerView.ContentResizeArea {
            objectName: "contentResizeArea"
            targetWindow: host.embeddedMode ? null : standIn
        }
    }
}
