// One end of the web archive panel's date range: its label above a "YYYY-MM-DD" field with a
// calendar button inside at the right, which asks for the date picker.
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QtQuick.Controls.impl

ColumnLayout {
    id: column

    property alias label: heading.text
    property string accessibleName: ""
    property string calendarName: ""
    property bool screenshotMode: false
    readonly property alias field: field
    readonly property alias calendarButton: calendarButton

    signal accepted()
    signal calendarRequested()

    spacing: 4

    ForensicPanelTheme {
        id: panelTheme
        screenshotMode: column.screenshotMode
    }

    Text {
        id: heading
        Layout.fillWidth: true
        Layout.preferredHeight: 14
        font.pixelSize: 9
        font.bold: true
        color: panelTheme.mutedText
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    WebArchiveField {
        id: field
        objectName: "dateField"
        Layout.fillWidth: true
        Layout.preferredHeight: 36
        leftPadding: 10
        rightPadding: 40
        font.pixelSize: 11
        maximumLength: 10
        inputMethodHints: Qt.ImhDate
        placeholderText: "YYYY-MM-DD"
        Accessible.name: column.accessibleName
        screenshotMode: column.screenshotMode
        onAccepted: column.accepted()

        T.AbstractButton {
            id: calendarButton
            objectName: "calendarButton"
            readonly property bool lit: hovered || visualFocus

            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            z: 1
            width: 28
            height: 28
            hoverEnabled: true
            focusPolicy: Qt.StrongFocus
            Accessible.role: Accessible.Button
            Accessible.name: column.calendarName
            onClicked: column.calendarRequested()

            background: Rectangle {
                radius: 6
                color: calendarButton.down ? panelTheme.pressedSurface
                                           : calendarButton.hovered ? panelTheme.hoverSurface
                                                                    : "transparent"
                border.width: calendarButton.lit ? 1 : 0
                border.color: panelTheme.accent
            }

            contentItem: Item {
                ColorImage {
                    anchors.centerIn: parent
                    width: 16
                    height: 16
                    source: "qrc:/svg/calendar.svg"
                    sourceSize.width: 16
                    sourceSize.height: 16
                    color: calendarButton.lit ? panelTheme.accent : panelTheme.secondaryText
                }
            }

            RRToolTip {
                text: column.calendarName
                below: true
                delay: 600
                screenshotMode: column.screenshotMode
                visible: calendarButton.hovered
            }
        }
    }
}
