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
    // The controller goes before the engine at the end of the run.
    readonly property var session: controller ? controller.session : null
    title: session ? qsTr("Sablonet %1").arg(session.version) : ""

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
            text: welcomeWindow.session
                  ? qsTr("Version %1 (%2)").arg(welcomeWindow.session.version)
                                          .arg(welcomeWindow.session.releaseDate)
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
