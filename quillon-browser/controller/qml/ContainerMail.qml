import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Placeholder of the mail acquisition container: the event list and Stop.
ApplicationWindow {
    id: window
    objectName: "containerMail"
    visible: true
    width: 1000
    height: 800
    title: qsTr("Sablonet")

    ColumnLayout {
        anchors.fill: parent

        StopBar {
            Layout.fillWidth: true
        }

        EventList {
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
    }

    // Closing ends the session the way Stop does.
    onClosing: function(close) {
        close.accepted = false
        quillon.endSession(0)
    }

    Component.onCompleted: quillon.setWindow(window)
}
