import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The program's name and version with a few facts of the machine and the
// session, the log folder and the debug-logging switch. Declared once in the
// main window and shown by setting visible; every value is a live binding.
Popup {
    id: aboutPopup

    readonly property bool viewer: typeof ZKQ_VIEWER !== "undefined" && ZKQ_VIEWER
    readonly property var session: typeof controller !== "undefined" ? controller : null
    readonly property var settings: typeof configuration !== "undefined" ? configuration : null

    parent: Overlay.overlay
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    width: 650
    height: 270
    modal: true
    focus: true
    dim: true
    closePolicy: Popup.CloseOnEscape
    padding: 18

    // Dims the window's frame alone, leaving its transparent margin clear.
    Overlay.modal: Item {
        Rectangle {
            objectName: "aboutDimming"
            anchors.fill: parent
            anchors.margins: quillonWindow.frameMargin
            radius: quillonWindow.frameMargin > 0 ? 14 : 0
            color: "#66000000"
        }
    }

    background: Rectangle {
        radius: 12
        color: Style.childBackgroundColor
        border.width: 1
        border.color: "#315783"
    }

    // One label and its value. The label keeps its one line; the value takes the rest of
    // the row and wraps there, so the row's height follows the value's lines.
    component InfoRow: RowLayout {
        property alias label: labelText.text
        property alias value: valueText.text

        Layout.fillWidth: true
        spacing: 6
        QuillonText {
            id: labelText
            Layout.alignment: Qt.AlignTop
            color: "#EAF2FF"
            textFormat: Text.PlainText
            elide: Text.ElideNone
        }
        QuillonText {
            id: valueText
            Layout.fillWidth: true
            Layout.preferredWidth: 0
            Layout.alignment: Qt.AlignTop
            color: "#EAF2FF"
            textFormat: Text.PlainText
            elide: Text.ElideNone
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        }
    }

    contentItem: Item {
        ColumnLayout {
            anchors.fill: parent
            spacing: 8

            RowLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true

                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    spacing: 8

                    RowLayout {
                        spacing: 6
                        QuillonText {
                            objectName: "aboutProduct"
                            color: "#EAF2FF"
                            font.pointSize: 12
                            textFormat: Text.PlainText
                            text: aboutPopup.viewer ? qsTr("Sablonet Viewer") : qsTr("Sablonet")
                        }
                        QuillonText {
                            color: "#EAF2FF"
                            textFormat: Text.PlainText
                            wrapMode: Text.WordWrap
                            text: qsTr("Version")
                        }
                        QuillonText {
                            objectName: "aboutVersion"
                            color: "#EAF2FF"
                            textFormat: Text.PlainText
                            wrapMode: Text.WordWrap
                            text: aboutPopup.session ? aboutPopup.session.version : ""
                        }
                    }
                    InfoRow {
                        objectName: "aboutOperatingSystem"
                        label: qsTr("Operating System:")
                        value: aboutPopup.session ? aboutPopup.session.operatingSystem : ""
                    }
                    InfoRow {
                        objectName: "aboutIpAddress"
                        visible: !aboutPopup.viewer
                        label: qsTr("IP Address:")
                        value: aboutPopup.session && !aboutPopup.viewer
                               ? aboutPopup.session.noproxy.publicIP : ""
                    }
                    InfoRow {
                        objectName: "aboutResolution"
                        label: qsTr("Screen Resolution:")
                        value: aboutPopup.session ? aboutPopup.session.resolution : ""
                    }
                    InfoRow {
                        objectName: "aboutTime"
                        label: qsTr("Actual Time:")
                        value: aboutPopup.session ? aboutPopup.session.timeNow : ""
                    }
                    InfoRow {
                        objectName: "aboutHostId"
                        label: qsTr("HostID:")
                        value: aboutPopup.session ? aboutPopup.session.machineUniqueId : ""
                    }
                    // Keeps the rows at the top when the actions are hidden.
                    Item { Layout.fillHeight: true }
                }

                ColumnLayout {
                    objectName: "aboutActions"
                    Layout.fillHeight: true
                    visible: !aboutPopup.viewer
                    spacing: 8

                    Item { Layout.preferredHeight: 15 }
                    QuillonButton {
                        objectName: "aboutLogsFolder"
                        Layout.alignment: Qt.AlignHCenter
                        Layout.preferredWidth: 200
                        Layout.preferredHeight: 25
                        Layout.rightMargin: 20
                        text: qsTr("Logs folder")
                        onClicked: if (aboutPopup.session) aboutPopup.session.openLogsFolder()
                    }
                    XAPTCheckBox {
                        objectName: "aboutDebugMode"
                        Layout.alignment: Qt.AlignHCenter
                        Layout.preferredWidth: 200
                        Layout.preferredHeight: 25
                        text: qsTr("Enable Debug Mode")
                        checked: aboutPopup.settings ? aboutPopup.settings.logEnabled : false
                        onClicked: if (aboutPopup.settings) aboutPopup.settings.logEnabled = checked
                    }
                    Item { Layout.fillHeight: true }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                QuillonButton {
                    objectName: "aboutClose"
                    Layout.preferredWidth: 100
                    Layout.preferredHeight: 25
                    text: qsTr("Close")
                    onClicked: aboutPopup.close()
                }
                Item { Layout.fillWidth: true }
            }
        }

        // A web page shown over the dialog on behalf of the window.
        ConfirmationWeb {
            objectName: "aboutWeb"
            width: quillonWindow.width - 50
            height: quillonWindow.height - 50
            z: 10
        }
    }
}
