import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The main window's navigation column: the logo, the Case Manager entry and,
// at the bottom, About, Settings, Support and Close. It keeps no state: the
// active entry follows the window's page stack (page, support are the
// window's ids).
ColumnLayout {
    id: panel
    anchors.fill: parent
    spacing: 0

    readonly property bool viewer: typeof ZKQ_VIEWER !== "undefined" && ZKQ_VIEWER
    readonly property var manager: typeof controller !== "undefined" ? controller : null

    component Entry: CustomButton {
        Layout.preferredWidth: quillonWindow.controlPanelWidth
        Layout.preferredHeight: 72
    }

    component Separator: ToolSeparator {
        Layout.fillWidth: true
        Layout.preferredHeight: 25
        Layout.leftMargin: 10
        Layout.rightMargin: 10
        orientation: Qt.Horizontal
        // The control stretches its content to the room its padding leaves:
        // the line stays one pixel in the middle of the cell.
        verticalPadding: 12
        contentItem: Rectangle {
            implicitWidth: 24
            implicitHeight: 1
            color: "grey"
        }
    }

    Item {
        Layout.fillWidth: true
        Layout.preferredHeight: 50

        Image {
            objectName: "controlLogo"
            anchors.centerIn: parent
            sourceSize.height: 50
            fillMode: Image.Pad
            source: panel.manager ? panel.manager.logo : ""
        }
    }
    Entry {
        objectName: "caseManagerButton"
        Layout.preferredHeight: 90
        buttonText: qsTr("Case\nManager")
        visualImageSource: "qrc:/svg/case_manager"
        isActive: page.currentIndex === 0
        onClicked: page.currentIndex = 0
    }
    Separator {}
    Item {
        Layout.fillHeight: true
    }
    Separator {}
    Entry {
        objectName: "aboutButton"
        buttonText: qsTr("About")
        visualImageSource: "qrc:/svg/about"
        onClicked: quillonWindow.about()
    }
    Separator {}
    Entry {
        objectName: "settingsButton"
        visible: !panel.viewer
        buttonText: qsTr("Settings")
        visualImageSource: "qrc:/svg/settings"
        onClicked: quillonWindow.settings()
    }
    Separator {
        visible: !panel.viewer
    }
    Entry {
        objectName: "supportButton"
        visible: !panel.viewer
        buttonText: qsTr("Support")
        visualImageSource: "qrc:/svg/support"
        isActive: page.currentIndex === 1
        onClicked: {
            support.url = panel.manager ? panel.manager.support : ""
            page.currentIndex = 1
        }
    }
    Separator {
        visible: !panel.viewer
    }
    Entry {
        objectName: "closeButton"
        buttonText: qsTr("Close")
        visualImageSource: "qrc:/svg/exit"
        onClicked: quillonWindow.doClose()
    }
    Item {
        Layout.preferredHeight: 25
    }
}
