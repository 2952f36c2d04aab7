import QtQuick
import QtQuick.Layouts

// The main window's side bar: the logo and the buttons that switch the pages
// or open the window's popups. It relies on the window's ids page and support.
Item {
    id: sideBar
    anchors.fill: parent

    component SideButton: QuillonButton {
        Layout.preferredWidth: quillonWindow.controlPanelWidth
        Layout.preferredHeight: 48
        font.pointSize: Style.controlPanelTextSize
        backgroundColor: "transparent"
        borderColor: "transparent"
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 6

        Image {
            objectName: "controlLogo"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 6
            Layout.preferredWidth: 48
            Layout.preferredHeight: 48
            fillMode: Image.PreserveAspectFit
            source: controller && controller.logo ? controller.logo : ""
        }
        SideButton {
            objectName: "caseManagerButton"
            text: qsTr("Case\nManager")
            onClicked: page.currentIndex = 0
        }
        SideButton {
            objectName: "aboutButton"
            text: qsTr("About")
            onClicked: quillonWindow.about()
        }
        SideButton {
            objectName: "settingsButton"
            text: qsTr("Settings")
            onClicked: quillonWindow.settings()
        }
        SideButton {
            objectName: "supportButton"
            text: qsTr("Support")
            onClicked: {
                support.url = controller ? controller.support : ""
                page.currentIndex = 1
            }
        }
        Item { Layout.fillHeight: true }
        SideButton {
            objectName: "closeButton"
            Layout.bottomMargin: 8
            text: qsTr("Close")
            onClicked: quillonWindow.doClose()
        }
    }
}
