import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillon.Case 1.0
import "." as QuillonUi

// Confirms the closing of the selected case and collects what closing needs:
// the package password and the two options. Its own case object carries the
// shown identifiers and the online-report choice, so the selected case
// changes only when the opener copies the choice after CLOSE THE CASE. Only
// the two buttons close it.
Popup {
    id: closure

    property alias password: passwordField.text
    property alias addViewer: viewerBox.checked
    property int labelWidth: 140
    property int firstPanelWidth: 400
    property int formGap: 8
    property int formRowHeight: 32
    property Case formCase: Case {}

    signal onOk()

    function getCase() {
        return formCase
    }

    parent: Overlay.overlay
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    width: 750
    height: 350
    padding: 18
    modal: true
    dim: false
    focus: true
    closePolicy: Popup.NoAutoClose
    visible: false

    background: Rectangle {
        radius: 14
        color: "#10233C"
        border.width: 1
        border.color: "#42699A"
    }

    component FormRow: RowLayout {
        property alias label: rowLabel.text
        Layout.fillWidth: true
        Layout.preferredHeight: closure.formRowHeight
        spacing: closure.formGap
        QuillonText {
            id: rowLabel
            Layout.preferredWidth: closure.labelWidth
            Layout.preferredHeight: closure.formRowHeight
            verticalAlignment: Text.AlignVCenter
        }
    }

    contentItem: ColumnLayout {
        spacing: 12

        QuillonText {
            Layout.fillWidth: true
            Layout.margins: 5
            text: qsTr("CLOSE THE CASE")
            font.pointSize: 20
            font.bold: true
            color: "#EAF2FF"
            horizontalAlignment: Text.AlignHCenter
        }

        ColumnLayout {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: closure.firstPanelWidth + closure.labelWidth + 20
            Layout.maximumWidth: Layout.preferredWidth
            spacing: closure.formGap

            FormRow {
                label: qsTr("Internal Case ID")
                QuillonTextField {
                    objectName: "closureCaseId"
                    Layout.fillWidth: true
                    Layout.preferredHeight: closure.formRowHeight
                    enabled: false
                    placeholderText: qsTr("type in Internal Case ID")
                    text: closure.formCase.internalId
                    onTextChanged: closure.formCase.internalId = text
                }
            }
            FormRow {
                label: qsTr("Internal Case Name")
                QuillonTextField {
                    objectName: "closureCaseName"
                    Layout.fillWidth: true
                    Layout.preferredHeight: closure.formRowHeight
                    enabled: false
                    placeholderText: qsTr("type in Internal Case Name")
                    text: closure.formCase.internalName
                    onTextChanged: closure.formCase.internalName = text
                }
            }
            FormRow {
                label: qsTr("Password")
                QuillonTextField {
                    id: passwordField
                    objectName: "closurePassword"
                    Layout.fillWidth: true
                    Layout.preferredHeight: closure.formRowHeight
                    placeholderText: qsTr("type in Password")
                    echoMode: TextInput.Password
                }
            }
            QuillonUi.CheckBox {
                id: onlineBox
                objectName: "closureOnlineReport"
                Layout.preferredHeight: closure.formRowHeight
                text: qsTr("Save Report Online")
                Component.onCompleted: checked = closure.formCase.doOnlineReports
                onCheckedChanged: closure.formCase.doOnlineReports = checked
                RRToolTip {
                    below: true
                    delay: 1000
                    visible: onlineBox.hovered
                    text: qsTr("When enabled generated Report will be saved online and will be retrievable by anyone having the URL or QRcode that are printed in the report.")
                }
            }
            QuillonUi.CheckBox {
                id: viewerBox
                objectName: "closureAddViewer"
                Layout.preferredHeight: closure.formRowHeight
                text: qsTr("Add Viewer")
            }
        }

        Item { Layout.fillHeight: true }

        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredHeight: 32
            Layout.topMargin: 4
            Layout.bottomMargin: 5
            QuillonButton {
                objectName: "closureConfirm"
                primary: true
                text: qsTr("CLOSE THE CASE")
                Layout.preferredWidth: 250
                Layout.preferredHeight: 25
                Layout.rightMargin: 10
                onClicked: {
                    closure.onOk()
                    closure.visible = false
                    closure.close()
                }
            }
            QuillonButton {
                objectName: "closureCancel"
                text: qsTr("CANCEL")
                Layout.preferredWidth: 250
                Layout.preferredHeight: 25
                Layout.leftMargin: 10
                onClicked: closure.close()
            }
        }
    }
}
