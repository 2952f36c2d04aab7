import QtQuick
import "." as QuillonUi

// The right-button copy menu of a read-only, mouse-selectable text element,
// declared as its child. The press is taken by a layer of its own over the
// target, so the element's cursor and selection stay where they were.
QuillonUi.Menu {
    id: copyMenu

    objectName: "readOnlyCopyMenu"

    property Item target: parent
    // Keeps the target's selection painted while the menu has the focus.
    property bool keepSelection: false
    readonly property bool available: target !== null && target.enabled && target.visible
                                      && target.readOnly === true
                                      && target.selectByMouse === true
    property MouseArea pointerHandler: MouseArea {
        objectName: "readOnlyCopyPointer"
        parent: copyMenu.target
        anchors.fill: parent
        z: 1000
        acceptedButtons: Qt.RightButton
        preventStealing: true
        enabled: copyMenu.available
        onPressed: mouse => copyMenu.openAt(mouse.x, mouse.y)
    }

    function openAt(x, y) {
        if (!available)
            return
        keepSelection = true
        if (target.selectionStart === target.selectionEnd)
            target.selectAll()
        popup(target, x, y)
    }

    function hasSelection() {
        return target !== null && target.selectionStart !== target.selectionEnd
    }

    // An entry may close the menu before its own handler has run: the selection
    // is let go only once the copy is done.
    onClosed: Qt.callLater(() => {
        if (copyMenu && !copyMenu.visible)
            copyMenu.keepSelection = false
    })
    onAvailableChanged: {
        if (!available && visible)
            close()
    }
    onTargetChanged: {
        if (visible)
            close()
    }

    Binding {
        target: copyMenu.target
        property: "persistentSelection"
        value: true
        when: copyMenu.keepSelection && copyMenu.target !== null
        restoreMode: Binding.RestoreBindingOrValue
    }

    QuillonUi.MenuItem {
        objectName: "readOnlyCopyAction"
        text: qsTranslate("QuillonTextField", "Copy")
        enabled: copyMenu.available && copyMenu.hasSelection()
        onTriggered: {
            if (enabled)
                copyMenu.target.copy()
        }
    }
}
