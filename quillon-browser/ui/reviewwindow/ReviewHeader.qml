// The review window's title row: the window buttons, then the reviewed acquisition's
// identity, over which a drag moves the window and a double click maximises or restores it.
// Without a window manager nothing moves.
import QtQuick
import QtQuick.Layouts

Item {
    id: header

    property var targetWindow

    function toggleMaximized() {
        if (targetWindow.visibility === Window.Maximized)
            targetWindow.showNormal()
        else
            targetWindow.showMaximized()
    }

    component Label: QuillonText {
        Layout.fillWidth: true
        Layout.preferredHeight: 28
        color: "#D8E5F7"
        horizontalAlignment: Text.AlignRight
        verticalAlignment: Text.AlignVCenter
    }
    component Value: Label {
        color: "#F9C712"
        horizontalAlignment: Text.AlignLeft
    }

    RowLayout {
        anchors.fill: parent
        spacing: 8

        WindowControls {
            Layout.preferredWidth: 92
            Layout.preferredHeight: 28
            Layout.alignment: Qt.AlignVCenter
            targetWindow: header.targetWindow
            closeToolTipText: qsTranslate("EvidenceReview", "Close review")
        }

        Item {
            objectName: "reviewHeaderDragArea"
            Layout.fillWidth: true
            Layout.fillHeight: true

            RowLayout {
                anchors.fill: parent
                spacing: 8

                Label {
                    objectName: "reviewAcquisitionIdLabel"
                    text: qsTranslate("EvidenceReview", "ACQ ID:") + " "
                }
                Value {
                    objectName: "reviewAcquisitionId"
                    text: session.acquisitionId
                }
                Label {
                    objectName: "reviewTimestampLabel"
                    text: qsTranslate("EvidenceReview", "ACQ TIME STAMP:")
                }
                Value {
                    objectName: "reviewTimestamp"
                    text: typeof timestamp === "undefined" ? "" : timestamp
                }
                Label {
                    objectName: "reviewUserLabel"
                    text: qsTranslate("EvidenceReview", "USER:") + " "
                }
                Value {
                    objectName: "reviewUser"
                    text: session.userName + " " + session.userSurname
                }
            }

            // The move starts at the first motion with the button held, not at the press: an
            // X11 window manager takes the pointer for a move, and would take the double
            // click's second press with it.
            MouseArea {
                property bool moveArmed: false

                objectName: "reviewHeaderMouseArea"
                anchors.fill: parent
                acceptedButtons: Qt.LeftButton
                onPressed: moveArmed = true
                onReleased: moveArmed = false
                onCanceled: moveArmed = false
                onPositionChanged: {
                    if (!pressed || !moveArmed)
                        return
                    moveArmed = false
                    header.targetWindow.startSystemMove()
                }
                onDoubleClicked: header.toggleMaximized()
            }
        }
    }
}
