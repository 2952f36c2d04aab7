import QtQml
import QtQuick
import QtQuick.Layouts
import QtQuick.Controls

// The main window's busy popup: the loader animation, "Processing" and the
// controller's status, with Cancel while the work may be cancelled and
// "Close review window" while a review runs in the browser. Its creator opens,
// closes and destroys it; no key or press outside closes it.
PopupFrame {
    id: main

    property bool cancellable: false
    property var reviewControl: null
    property string statusText: typeof controller !== "undefined" && controller
                                ? controller.status : ""
    property url animationSource: typeof loader !== "undefined" ? loader : ""
    readonly property bool reviewActive: !!reviewControl && reviewControl.active
    readonly property bool reviewClosing: !!reviewControl && reviewControl.closing

    signal cancelRequested()

    parent: Overlay.overlay
    width: parent ? Math.min(parent.width - 80, 420) : 420
    implicitHeight: contentLayout.implicitHeight + topPadding + bottomPadding
    height: implicitHeight
    bottomPadding: 22

    contentItem: ColumnLayout {
        id: contentLayout
        spacing: 14

        RowLayout {
            Layout.fillWidth: true
            spacing: 14

            Rectangle {
                objectName: "spinnerTile"
                Layout.preferredWidth: 52
                Layout.preferredHeight: 52
                Layout.alignment: Qt.AlignVCenter
                radius: 8
                color: "#142A4B"
                border.width: 1
                border.color: "#315783"

                AnimatedImage {
                    id: busyIndicator
                    objectName: "busyIndicator"
                    anchors.centerIn: parent
                    width: 36
                    height: 36
                    fillMode: Image.PreserveAspectFit
                    source: main.animationSource
                    playing: main.visible
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                spacing: 5

                Text {
                    objectName: "spinnerHeading"
                    Layout.fillWidth: true
                    text: qsTr("Processing")
                    color: "#EAF2FF"
                    font.pixelSize: 16
                    font.bold: true
                }

                // The controller's status may quote outside data: plain text.
                Text {
                    objectName: "spinnerStatus"
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: main.reviewClosing ? qsTr("Closing review window...")
                                             : main.statusText
                    color: "#7FA2D0"
                    font.pixelSize: 12
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                }
            }
        }

        QuillonButton {
            id: cancelButton
            objectName: "cancelPreparationButton"
            text: qsTr("Cancel")
            Layout.preferredWidth: 110
            Layout.preferredHeight: 32
            Layout.alignment: Qt.AlignHCenter
            backgroundColor: "#1c365e"
            borderColor: "#355D93"
            visible: main.cancellable && !main.reviewActive
            onClicked: {
                enabled = false
                main.cancelRequested()
            }
        }

        QuillonButton {
            id: closeReviewButton
            objectName: "closeReviewButton"
            text: qsTr("Close review window")
            Accessible.name: text
            visible: main.reviewActive
            enabled: visible && !main.reviewClosing
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: Math.min(contentLayout.width,
                                            Math.max(180, closeLabel.implicitWidth + 32))
            Layout.preferredHeight: Math.max(34, closeLabel.implicitHeight + 16)
            padding: 8
            leftPadding: 16
            rightPadding: 16
            contentItem: Text {
                id: closeLabel
                text: closeReviewButton.text
                color: "#D8E5F7"
                font.pixelSize: 12
                font.bold: true
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            }
            onClicked: main.reviewControl.requestClose()
        }
    }
}
