import QtQuick
import QtQuick.Layouts

// The acquisition details header's commands over the selected acquisition,
// under the same rules as the acquisitions table's menu.
RowLayout {
    id: buttons

    // The case manager page, whose enabling rules and commands these are.
    property Item page

    spacing: 0

    DetailsButton {
        id: acqDeleteButton
        objectName: "acqDeleteButton"
        toolTipText: qsTr("Delete")
        visualImageSource: "qrc:/svg/bin"
        enabled: buttons.page.caseOpen
        onClicked: buttons.page.deleteAcq()
    }
    DetailsButton {
        id: acqDownloadButton
        objectName: "acqDownloadButton"
        toolTipText: qsTr("Download")
        visualImageSource: "qrc:/svg/download"
        enabled: buttons.page.canDownloadAcquisition
        onClicked: controller.downloadAcquisition("", "")
    }
    DetailsButton {
        id: acqOpenButton
        objectName: "acqOpenButton"
        toolTipText: qsTr("View")
        visualImageSource: "qrc:/svg/view-circle"
        enabled: buttons.page.canViewAcquisition
        onClicked: buttons.page.viewSelectedAcquisition()
    }
    DetailsButton {
        objectName: "acquisitionVerifyButton"
        toolTipText: qsTr("Verify integrity")
        visualImageSource: "qrc:/svg/verify"
        enabled: buttons.page.canVerifyAcquisition
        onClicked: buttons.page.verifySelection(false)
    }
}
