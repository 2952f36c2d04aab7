// A ThemeCase for the modal dialogs: opens one, records its signals in order and reaches its
// parts by object name.
import QtQuick

ThemeCase {
    // The dialog's signals as they came: { name, args }, the popup's closed included.
    property var events: []

    function openDialog(component, properties, signalNames) {
        const dialog = createTemporaryObject(component, parent, properties || {})
        events = []
        for (const name of signalNames.concat(["closed"])) {
            dialog[name].connect(function () {
                events.push({ name: name, args: Array.from(arguments) })
            })
        }
        dialog.open()
        tryCompare(dialog, "opened", true)
        return dialog
    }

    function event(name, args) {
        return { name: name, args: args || [] }
    }

    function part(dialog, objectName) {
        const found = findChild(dialog.contentItem, objectName)
        verify(found, objectName)
        return found
    }

    function click(item) {
        mouseClick(item, item.width / 2, item.height / 2)
    }

    function typeText(text) {
        for (const character of text)
            keyClick(character)
    }
}
