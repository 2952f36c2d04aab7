import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Ends the acquisition the way an operator does.
RowLayout {
    Label {
        Layout.fillWidth: true
        text: session ? session.acquisitionId : ""
    }
    Button {
        objectName: "stopButton"
        text: qsTr("Stop")
        onClicked: quillon.endSession(0)
    }
}
