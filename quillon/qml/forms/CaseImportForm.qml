import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// "PASSWORD NEEDED": one masked field, OK and CANCEL. It knows nothing of the
// operation behind it; its opener reads password on onOk. Only its two
// buttons close it: Enter, Escape and clicks outside do nothing.
Popup {
    id: prompt

    property alias password: passwordField.text
    property int labelWidth: 140
    property int firstPanelWidth: 400
    property int formGap: 8
    property int formRowHeight: 32

    signal onOk()

    parent: Overlay.overlay
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    width: 560
    height: 220
    padding: 18
    modal: true
    dim: false
    focus: true
    closePolicy: Popup.NoAutoClose
    visible: false

    onOpened: passwordField.forceActiveFocus()

    background: Rectangle {
        radius: 14
        color: "#10233C"
        border.width: 1
        border.color: "#42699A"
    }

    contentItem: ColumnLayout {
        spacing: 12

        QuillonText {
            objectName: "passwordTitle"
            Layout.margins: 5
            text: qsTr("PASSWORD NEEDED")
            font.pointSize: 20
            font.bold: true
            color: "#EAF2FF"
        }

        ColumnLayout {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: prompt.firstPanelWidth + prompt.labelWidth + 20
            Layout.maximumWidth: Layout.preferredWidth
            spacing: prompt.formGap

            RowLayout {
                Layout.fillWidth: true
                spacing: prompt.formGap
                QuillonText {
                    Layout.preferredWidth: prompt.labelWidth
                    Layout.preferredHeight: prompt.formRowHeight
                    text: qsTr("Password")
                    verticalAlignment: Text.AlignVCenter
                }
                QuillonTextField {
                    id: passwordField
                    objectName: "passwordField"
                    Layout.fillWidth: true
                    Layout.preferredHeight: prompt.formRowHeight
                    Layout.maximumHeight: prompt.formRowHeight
                    placeholderText: qsTr("type in Password")
                    echoMode: TextInput.Password
                }
            }
        }

        Item { Layout.fillHeight: true }

        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredHeight: prompt.formRowHeight
            Layout.topMargin: 4
            Layout.bottomMargin: 5
            QuillonButton {
                objectName: "passwordOk"
                primary: true
                text: qsTr("OK")
                Layout.preferredWidth: 250
                Layout.preferredHeight: 25
                Layout.rightMargin: 10
                onClicked: {
                    prompt.onOk()
                    prompt.visible = false
                    prompt.close()
                }
            }
            QuillonButton {
                objectName: "passwordCancel"
                text: qsTr("CANCEL")
                Layout.preferredWidth: 250
                Layout.preferredHeight: 25
                Layout.leftMargin: 10
                onClicked: prompt.close()
            }
        }
    }
}
