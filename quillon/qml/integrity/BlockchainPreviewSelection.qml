import QtQml
import QtQuick

// The one receipt preview open in a view: opening another closes it, and
// hiding the selection closes it too. Marking it visible opens nothing.
QtObject {
    property Item current: null
    property bool visible: false
    readonly property url viewerSource: Qt.resolvedUrl("Bchain.qml")

    onCurrentChanged: visible = current !== null
    onVisibleChanged: {
        if (!visible)
            current = null
    }
}
