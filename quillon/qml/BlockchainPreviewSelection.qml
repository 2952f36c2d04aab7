import QtQml

// The one receipt preview open in a pane: opening another closes it, and
// hiding the selection closes it too.
QtObject {
    property var current: null
    property bool visible: false
    readonly property url viewerSource: "qrc:/Bchain.qml"

    onCurrentChanged: {
        if (current)
            visible = true
    }
    onVisibleChanged: {
        if (!visible)
            current = null
    }
}
