pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import QtQuick.Layouts

// The social information of the page being read: the model's busy state, its
// error and its field and value rows. It keeps nothing of its own, and every
// closing drops the reading, so a reopened dialog always shows a fresh one.
Dialog {
    id: dialog

    property var socialInfoModel: null
    property bool screenshotMode: false
    readonly property bool busy: !!socialInfoModel && socialInfoModel.busy
    readonly property string errorText: socialInfoModel ? socialInfoModel.error : ""

    // The two buttons: the same frame, told apart by their resting fill and border. The
    // buttons and the indicator may shrink below their preferred widths (a layout keeps
    // items that do not fill at those), so that the content never outgrows a small dialog.
    component SocialButton: Button {
        id: button

        required property ForensicPanelTheme colours
        property color restFill: "transparent"
        property color restBorder: "transparent"

        focusPolicy: Qt.StrongFocus
        hoverEnabled: true
        background: Rectangle {
            radius: 7
            color: button.pressed ? button.colours.pressedSurface
                                  : button.hovered ? button.colours.hoverSurface
                                                   : button.restFill
            border.width: button.visualFocus || button.restBorder.a > 0 ? 1 : 0
            border.color: button.visualFocus ? button.colours.accent : button.restBorder
        }
    }

    objectName: "socialInfoDialog"
    parent: Overlay.overlay
    width: parent ? Math.max(0, Math.min(760, parent.width - 32)) : 760
    height: parent ? Math.max(0, Math.min(620, parent.height - 32)) : 620
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    modal: true
    focus: true
    padding: 16
    closePolicy: Popup.CloseOnEscape

    onAboutToHide: {
        if (socialInfoModel)
            socialInfoModel.cancel()
    }

    ForensicPanelTheme {
        id: theme
        screenshotMode: dialog.screenshotMode
    }

    Connections {
        target: dialog.socialInfoModel
        function onInvalidated() { dialog.close() }
    }

    Overlay.modal: Rectangle {
        color: theme.modalOverlay
    }

    background: Rectangle {
        radius: 12
        color: theme.panelBackground
        border.width: 1
        border.color: theme.border
    }

    contentItem: ColumnLayout {
        spacing: 12

        RowLayout {
            Layout.fillWidth: true

            Text {
                Layout.fillWidth: true
                font.pixelSize: 17
                font.bold: true
                color: theme.primaryText
                textFormat: Text.PlainText
                text: qsTr("Social info")
            }

            SocialButton {
                id: dismissButton

                objectName: "socialInfoDismiss"
                colours: theme
                Layout.fillWidth: true
                Layout.maximumWidth: 32
                Layout.preferredWidth: 32
                Layout.preferredHeight: 32
                Accessible.name: qsTr("Close")
                text: "\u00D7"
                contentItem: Text {
                    text: dismissButton.text
                    font.pixelSize: 23
                    color: theme.primaryText
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: {
                    dismissTip.dismiss()
                    dialog.close()
                }

                RRToolTip {
                    id: dismissTip
                    text: qsTr("Close")
                    screenshotMode: dialog.screenshotMode
                    visible: dismissButton.hovered && dismissButton.enabled && dialog.visible
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            visible: dialog.busy

            BusyIndicator {
                objectName: "socialInfoBusy"
                Layout.fillWidth: true
                Layout.maximumWidth: 28
                Layout.preferredWidth: 28
                Layout.preferredHeight: 28
                running: dialog.busy
                palette.highlight: theme.accent
                palette.dark: theme.accent
                palette.light: theme.surface
            }

            Text {
                Layout.fillWidth: true
                color: theme.secondaryText
                wrapMode: Text.Wrap
                text: qsTr("Reading social information…")
            }
        }

        Text {
            objectName: "socialInfoError"
            Layout.fillWidth: true
            visible: !dialog.busy && dialog.errorText !== ""
            color: theme.errorTextSoft
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            text: dialog.errorText
        }

        Rectangle {
            id: table

            readonly property int contentInset: 8
            readonly property real fieldWidth: Math.min(160, Math.max(60, width * 0.28))

            objectName: "socialInfoTable"
            Layout.fillWidth: true
            Layout.fillHeight: true
            radius: 9
            color: theme.surface
            border.width: 1
            border.color: theme.softBorder
            clip: true

            Rectangle {
                id: tableHeader

                objectName: "socialInfoTableHeader"
                x: table.contentInset
                y: table.contentInset
                width: Math.max(0, table.width - 2 * table.contentInset)
                height: 36
                color: theme.headerSurface

                Text {
                    x: 12
                    width: Math.max(0, table.fieldWidth - 18)
                    anchors.verticalCenter: parent.verticalCenter
                    font.bold: true
                    color: theme.mutedText
                    elide: Text.ElideRight
                    text: qsTr("Field")
                }

                Text {
                    x: table.fieldWidth
                    width: Math.max(0, tableHeader.width - table.fieldWidth - 24)
                    anchors.verticalCenter: parent.verticalCenter
                    font.bold: true
                    color: theme.mutedText
                    elide: Text.ElideRight
                    text: qsTr("Value")
                }
            }

            Flickable {
                id: rowsFlick

                objectName: "socialInfoRows"
                anchors.top: tableHeader.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: table.contentInset
                clip: true
                contentWidth: width
                contentHeight: rowsColumn.height
                flickableDirection: Flickable.VerticalFlick
                boundsBehavior: Flickable.StopAtBounds

                ScrollBar.vertical: ScrollBar {
                    id: verticalBar

                    objectName: "socialInfoScrollBar"
                    width: 12
                    policy: ScrollBar.AsNeeded
                    // A bar attached to a flickable keeps showing its track when the rows fit.
                    visible: size < 1.0
                    hoverEnabled: true
                    contentItem: Rectangle {
                        implicitWidth: 8
                        radius: 4
                        color: verticalBar.hovered || verticalBar.pressed
                               ? theme.scrollThumbHover : theme.scrollThumb
                    }
                    background: Rectangle {
                        color: theme.surface
                    }
                }

                Column {
                    id: rowsColumn

                    width: Math.max(0, rowsFlick.width - 12)

                    Repeater {
                        model: dialog.socialInfoModel && !dialog.busy
                               ? dialog.socialInfoModel.rows : []

                        Rectangle {
                            id: row

                            required property var modelData
                            required property int index

                            width: rowsColumn.width
                            height: Math.max(fieldText.height, valueText.contentHeight) + 20
                            color: index % 2 === 0 ? theme.surface : theme.alternateRow

                            Text {
                                id: fieldText

                                objectName: "socialInfoField"
                                x: 12
                                y: 10
                                width: Math.max(0, table.fieldWidth - 18)
                                font.pixelSize: 12
                                color: theme.secondaryText
                                textFormat: Text.PlainText
                                wrapMode: Text.WrapAnywhere
                                text: row.modelData.field
                            }

                            TextEdit {
                                id: valueText

                                objectName: "socialInfoValue"
                                x: table.fieldWidth
                                y: 10
                                width: Math.max(0, row.width - table.fieldWidth - 12)
                                height: contentHeight
                                font.pixelSize: 12
                                color: theme.valueText
                                selectionColor: theme.selection
                                selectedTextColor: theme.selectedText
                                textFormat: TextEdit.PlainText
                                wrapMode: TextEdit.WrapAnywhere
                                readOnly: true
                                selectByMouse: true
                                persistentSelection: true
                                text: row.modelData.value

                                ReadOnlyCopyMenu {
                                    target: valueText
                                }
                            }

                            Rectangle {
                                anchors.bottom: parent.bottom
                                width: parent.width
                                height: 1
                                color: theme.divider
                            }
                        }
                    }
                }
            }

            Rectangle {
                anchors.fill: parent
                radius: 9
                color: "transparent"
                border.width: 1
                border.color: theme.softBorder
                enabled: false
            }
        }

        SocialButton {
            id: closeButton

            objectName: "socialInfoClose"
            colours: theme
            Layout.fillWidth: true
            Layout.maximumWidth: 100
            Layout.preferredWidth: 100
            Layout.preferredHeight: 34
            Layout.alignment: Qt.AlignRight
            restFill: theme.buttonSurface
            restBorder: theme.border
            text: qsTr("Close")
            contentItem: Text {
                text: closeButton.text
                color: theme.primaryText
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            onClicked: dialog.close()
        }
    }
}
