import QtQuick
import QtQuick.Layouts

// The case details header's commands over the selected case, under the
// same rules as the cases table's menu.
RowLayout {
    id: buttons

    // The case manager page, whose enabling rules and commands these are.
    property Item page

    spacing: 0

    DetailsButton {
        id: caseEditButton
        objectName: "caseEditButton"
        toolTipText: qsTr("Edit")
        visualImageSource: "qrc:/svg/edit"
        enabled: buttons.page.canOpenCaseForm
        onClicked: buttons.page.editCase(false)
    }
    DetailsButton {
        objectName: "caseVerifyButton"
        toolTipText: buttons.page.caseVerificationText
        visualImageSource: "qrc:/svg/verify"
        enabled: buttons.page.canVerifyIntegrity
        onClicked: buttons.page.verifySelection(true)
    }
    DetailsButton {
        id: caseAddFilesButton
        objectName: "caseAddFilesButton"
        toolTipText: qsTr("Add files")
        visualImageSource: "qrc:/svg/plus"
        enabled: buttons.page.canAddCaseFiles
        onClicked: buttons.page.addCaseFiles()
    }
    DetailsButton {
        id: caseCloseButton
        objectName: "caseCloseButton"
        toolTipText: qsTr("Close")
        visualImageSource: "qrc:/svg/close_case"
        enabled: buttons.page.caseOpen
        onClicked: quillonWindow.closeSelectedCase()
    }
    DetailsButton {
        id: downloadButton
        objectName: "downloadButton"
        toolTipText: qsTr("Download")
        visualImageSource: "qrc:/svg/download"
        enabled: buttons.page.caseClosed
        onClicked: controller.downloadCase()
    }
    DetailsButton {
        id: openButton
        objectName: "openButton"
        toolTipText: qsTr("Open")
        visualImageSource: "qrc:/svg/open"
        enabled: buttons.page.caseOpen
        onClicked: controller.openCaseDir()
    }
    DetailsButton {
        id: caseDeleteButton
        objectName: "caseDeleteButton"
        toolTipText: qsTr("Delete")
        visualImageSource: "qrc:/svg/bin"
        onClicked: buttons.page.deleteCase()
    }
}
