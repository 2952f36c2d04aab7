import QtQuick
import "." as QuillonUi

// The cases table's right-click menu over the selected case. Each entry
// dismisses the menu before its command runs, so a form it opens is not
// covered by the menu.
QuillonUi.Menu {
    id: menu

    // The case manager page, whose enabling rules and commands these are.
    property Item page

    function run(command) {
        menu.dismiss()
        command()
    }

    QuillonUi.MenuItem {
        objectName: "caseVerifyMenuItem"
        text: menu.page.caseVerificationText
        enabled: menu.page.canVerifyIntegrity
        onTriggered: menu.run(function () { menu.page.verifySelection(true) })
    }
    QuillonUi.MenuItem {
        objectName: "caseEditMenuItem"
        text: qsTr("Edit")
        enabled: menu.page.canOpenCaseForm
        onTriggered: menu.run(function () { menu.page.editCase(false) })
    }
    QuillonUi.MenuItem {
        objectName: "caseAddFilesMenuItem"
        text: qsTr("Add files")
        enabled: menu.page.canAddCaseFiles
        onTriggered: menu.run(function () { menu.page.addCaseFiles() })
    }
    QuillonUi.MenuItem {
        objectName: "caseCloseMenuItem"
        text: qsTr("Close")
        enabled: menu.page.caseOpen
        onTriggered: menu.run(function () { quillonWindow.closeSelectedCase() })
    }
    QuillonUi.MenuItem {
        objectName: "caseDownloadMenuItem"
        text: qsTr("Download")
        enabled: menu.page.caseClosed
        onTriggered: menu.run(function () { controller.downloadCase() })
    }
    QuillonUi.MenuItem {
        objectName: "caseOpenMenuItem"
        text: qsTr("Open")
        enabled: menu.page.caseOpen
        onTriggered: menu.run(function () { controller.openCaseDir() })
    }
    QuillonUi.MenuItem {
        objectName: "caseDeleteMenuItem"
        text: qsTr("Delete")
        onTriggered: menu.run(function () { menu.page.deleteCase() })
    }
}
