import QtQuick

// The right-click menu of the library's text areas: Copy and Paste, each only
// while the host allows it.
NorvaSecurityMenu {
    id: menu

    property var textControl: null
    property bool copyAllowed: true
    property bool pasteAllowed: true

    // The permissions may change while the menu is open: asked again at the click.
    function copySelection() {
        if (copyAllowed && textControl)
            textControl.copy();
    }

    function pasteClipboard() {
        if (pasteAllowed && textControl)
            textControl.paste();
    }

    NorvaSecurityMenuItem {
        objectName: "copyEntry"
        text: qsTr("Copy")
        iconSource: "qrc:/img/security-copy.svg"
        enabled: menu.copyAllowed && !!menu.textControl && menu.textControl.selectedText.length > 0
        onTriggered: menu.copySelection()
    }
    NorvaSecurityMenuItem {
        objectName: "pasteEntry"
        text: qsTr("Paste")
        iconSource: "qrc:/img/menu-paste.svg"
        enabled: menu.pasteAllowed && !!menu.textControl && menu.textControl.canPaste === true
        onTriggered: menu.pasteClipboard()
    }
}
