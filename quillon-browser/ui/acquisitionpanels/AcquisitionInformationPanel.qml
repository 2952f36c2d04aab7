import QtQuick
import QtQuick.Controls

// The acquisition's evidence with its sizes; for now its frame, the close
// and "Social info" buttons.
NotBuiltPanel {
    id: panel

    property var acquisitionInformationModel: null
    property bool socialInfoEnabled: false

    signal socialInfoRequested()

    // The model's evidence list comes with the panel's content.
    function refresh() {
        if (acquisitionInformationModel && typeof acquisitionInformationModel.refresh === "function")
            acquisitionInformationModel.refresh()
    }

    title: qsTr("Acquisition Information")

    Button {
        objectName: "socialInfoButton"
        enabled: panel.socialInfoEnabled
        text: qsTr("Social info")
        onClicked: panel.socialInfoRequested()
    }
}
