// The review window's left rail: the product logo at the top, SUPPORT and EXIT at the
// bottom. The buttons are wider than the rail and reach into the gap beside it.
import QtQuick
import QtQuick.Layouts

ColumnLayout {
    id: rail

    property int railWidth: 57
    property int buttonWidth: 72
    property int centerOffset: 5
    property bool supportShown: true
    property bool exitEnabled: true

    signal supportRequested()
    signal exitRequested()

    component ButtonSlot: Item {
        Layout.preferredWidth: rail.railWidth
        Layout.minimumWidth: rail.railWidth
        Layout.maximumWidth: rail.railWidth
        Layout.preferredHeight: 64
        Layout.bottomMargin: 30
        Layout.alignment: Qt.AlignBottom | Qt.AlignHCenter
    }
    component RailButton: CustomButton {
        x: Math.round((parent.width - width) / 2) + rail.centerOffset
        anchors.verticalCenter: parent.verticalCenter
        width: rail.buttonWidth
        height: parent.height
        includeTextInHover: true
        size: 34
        textPointSize: 9
    }

    spacing: 10

    Item {
        Layout.topMargin: 6
        Layout.preferredWidth: rail.railWidth
        Layout.preferredHeight: 50
        Layout.alignment: Qt.AlignHCenter

        Image {
            objectName: "logo"
            x: Math.round((parent.width - width) / 2) + rail.centerOffset
            anchors.verticalCenter: parent.verticalCenter
            width: rail.railWidth
            height: 50
            fillMode: Image.Pad
            sourceSize.height: 50
            source: quillon.logo
        }
    }

    Item {
        Layout.fillHeight: true
    }

    ButtonSlot {
        objectName: "supportSlot"
        visible: rail.supportShown

        RailButton {
            objectName: "supportButton"
            buttonText: qsTranslate("EvidenceReview", "SUPPORT")
            visualImageSource: "qrc:/svg/support"
            onClicked: rail.supportRequested()
        }
    }

    ButtonSlot {
        objectName: "exitSlot"

        RailButton {
            objectName: "stopButton"
            buttonText: qsTranslate("EvidenceReview", "EXIT")
            visualImageSource: "qrc:/svg/exit"
            enabled: rail.exitEnabled
            onClicked: rail.exitRequested()
        }
    }
}
