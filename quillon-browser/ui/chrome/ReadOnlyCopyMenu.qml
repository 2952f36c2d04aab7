// The right-click menu of a read-only, mouse-selectable text: one "Copy" entry. A layer above
// the text takes only right presses, so the selection the investigator made is never touched,
// and the text keeps showing it while the menu holds the focus.
import QtQuick
import QtQuick.Controls

XAPTMenu {
    id: menu

    property Item target: parent
    property bool keepSelection: false
    readonly property bool available: target !== null && target.enabled && target.visible
                                      && target.readOnly && target.selectByMouse
    property MouseArea pointerHandler: null

    function openAt(x, y) {
        if (!available)
            return
        keepSelection = true
        if (target.selectionStart === target.selectionEnd)
            target.selectAll()
        popup(target, x, y)
    }

    // After the entry's trigger has run, and only when the menu was not opened again.
    function releaseSelection() {
        if (!visible)
            keepSelection = false
    }

    objectName: "readOnlyCopyMenu"

    onAvailableChanged: if (!available && visible) close()
    onTargetChanged: {
        if (visible)
            close()
        if (pointerHandler)
            pointerHandler.parent = target
    }
    onClosed: Qt.callLater(releaseSelection)
    Component.onCompleted: pointerHandler = pointerComponent.createObject(target)

    Binding {
        target: menu.target
        property: "persistentSelection"
        value: true
        when: menu.keepSelection && menu.target !== null
        restoreMode: Binding.RestoreBindingOrValue
    }

    Component {
        id: pointerComponent

        MouseArea {
            objectName: "readOnlyCopyPointer"
            anchors.fill: parent
            z: 1000
            acceptedButtons: Qt.RightButton
            preventStealing: true
            enabled: menu.available
            onPressed: mouse => menu.openAt(mouse.x, mouse.y)
        }
    }

    XAPTMenuItem {
        objectName: "readOnlyCopyAction"
        text: qsTranslate("BrowserContextMenu", "Copy")
        enabled: menu.available && menu.target.selectionStart !== menu.target.selectionEnd
        onTriggered: if (enabled) menu.target.copy()
    }
}
