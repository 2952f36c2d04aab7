import QtQuick
import QtQuick.Layouts

// The acquisitions header's commands: a new web, mobile, screen or mail
// acquisition in the selected case, only while that case is open.
RowLayout {
    id: toolbar

    property bool canStart: false

    // kind: "web", "mobile", "screen" or "mail".
    signal newAcquisition(string kind)

    spacing: 10

    component StartButton: CustomButton {
        property string kind
        Layout.preferredWidth: 40
        Layout.preferredHeight: 36
        isDetails: true
        enabled: toolbar.canStart
        onClicked: toolbar.newAcquisition(kind)
    }

    StartButton {
        id: newAcqButton
        objectName: "newAcqButton"
        kind: "web"
        toolTipText: qsTr("New Web\nAcquisition")
        visualImageSource: "qrc:/svg/new_aquisition"
    }
    StartButton {
        id: newMobileAcqButton
        objectName: "newMobileAcqButton"
        kind: "mobile"
        toolTipText: qsTr("Live Mobile\nAcquisition")
        visualImageSource: "qrc:/svg/phone-add"
    }
    StartButton {
        id: newScreenAcqButton
        objectName: "newScreenAcqButton"
        kind: "screen"
        toolTipText: qsTr("Screen Acquisition")
        visualImageSource: "qrc:/svg/screen_acquisition"
    }
    StartButton {
        id: newMailAcqButton
        objectName: "newMailAcqButton"
        kind: "mail"
        toolTipText: qsTr("New Mail\nAcquisition")
        visualImageSource: "qrc:/svg/mail-add"
    }
}
