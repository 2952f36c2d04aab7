import QtQuick
import "." as QuillonUi

// The acquisitions table's right-click menu over the selected acquisition.
// Each entry dismisses the menu before its command runs.
QuillonUi.Menu {
    id: menu

    // The case manager page, whose enabling rules and commands these are.
    property Item page

    function run(command) {
        menu.dismiss()
        command()
    }

    QuillonUi.MenuItem {
        objectName: "acquisitionVerifyMenuItem"
        text: qsTr("Verify integrity")
        enabled: menu.page.canVerifyAcquisition
        onTriggered: menu.run(function () { menu.page.verifySelection(false) })
    }
    QuillonUi.MenuItem {
        objectName: "acquisitionDeleteMenuItem"
        text: qsTr("Delete")
        enabled: menu.page.caseOpen
        onTriggered: menu.run(function () { menu.page.deleteAcq() })
    }
    QuillonUi.MenuItem {
        objectName: "acquisitionDownloadMenuItem"
        text: qsTr("Download")
        enabled: menu.page.canDownloadAcquisition
        onTriggered: menu.run(function () { controller.downloadAcquisition("", "") })
    }
    QuillonUi.MenuItem {
        objectName: "acquisitionViewMenuItem"
        text: qsTr("View")
        enabled: menu.page.canViewAcquisition
        onTriggered: menu.run(function () { menu.page.viewSelectedAcquisition() })
    }
}
