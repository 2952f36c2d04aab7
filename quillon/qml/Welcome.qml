import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The case manager's window while its tables and acquisitions are not built:
// which program and version runs and where it keeps the cases.
ApplicationWindow {
    id: welcomeWindow
    objectName: "welcomeWindow"
    width: 640
    height: 360
    visible: true
    // The session's context property, set before this document loads.
    readonly property var sessionInfo: typeof session !== "undefined" ? session : null
    title: sessionInfo ? qsTr("Sablonet %1").arg(sessionInfo.version) : ""

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 12

        Label {
            objectName: "titleLabel"
            text: welcomeWindow.title
            font.pixelSize: 26
            font.bold: true
        }
        Label {
            objectName: "versionLabel"
            text: welcomeWindow.sessionInfo
                  ? qsTr("Version %1 (%2)").arg(welcomeWindow.sessionInfo.version)
                                          .arg(welcomeWindow.sessionInfo.releaseDate)
                  : ""
        }
        Label {
            objectName: "dataFolderLabel"
            Layout.fillWidth: true
            wrapMode: Text.WrapAnywhere
            text: qsTr("Data folder: %1").arg(configuration.dataFolder)
        }
        Item {
            Layout.fillHeight: true
        }
    }
}
