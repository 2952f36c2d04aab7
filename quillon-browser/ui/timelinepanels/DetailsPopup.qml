// The details popup of the live panels: a modal frame over the window's overlay with a title,
// a one-line summary, the complete read-only text and a button that copies all of it. The
// texts are copies made when the popup opens: the list reuses its rows while it is open.
import QtQuick
import QtQuick.Controls

Popup {
    id: popup

    property bool screenshotMode: false
    property string title: ""
    property string summary: ""
    property string detailText: ""
    property string actionMessage: ""
    property string closeButtonText: ""
    property string copiedMessage: ""
    property string dialogName: ""
    property string textName: ""
    property string copyButtonName: ""
    property int largestWidth: 1040
    property int largestHeight: 820
    readonly property alias textView: detailTextView
    readonly property alias closeButton: closeButton
    readonly property alias copyButton: copyButton

    // Copies the whole text as the user would: focus, select all, copy, deselect.
    function copyAll() {
        detailTextView.forceActiveFocus()
        detailTextView.selectAll()
        detailTextView.copy()
        detailTextView.deselect()
        actionMessage = copiedMessage
        messageTimer.restart()
    }

    function resetText() {
        detailFlick.contentY = 0
        detailTextView.deselect()
    }

    ForensicPanelTheme {
        id: panelTheme
        screenshotMode: popup.screenshotMode
    }

    parent: Overlay.overlay
    width: parent ? Math.min(largestWidth, Math.max(520, parent.width - 48)) : 1000
    height: parent ? Math.min(largestHeight, Math.max(520, parent.height - 48)) : 780
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    padding: 0
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape

    Overlay.modal: Rectangle {
        color: panelTheme.modalOverlay
    }

    onAboutToShow: {
        resetText()
        closeButton.hoverSuppressed = true
    }
    onClosed: {
        resetText()
        summary = ""
        detailText = ""
        actionMessage = ""
    }

    Timer {
        id: messageTimer
        interval: 4000
        onTriggered: popup.actionMessage = ""
    }

    background: PanelFrame {
        theme: panelTheme
        radius: 14
        fadeStop: 0.16
    }

    contentItem: Column {
        padding: 20
        spacing: 12
        Accessible.role: Accessible.Dialog
        Accessible.name: popup.dialogName

        // The pointer over the popup but not over its close button: the button may look
        // hovered again once the pointer reaches it.
        HoverHandler {
            onPointChanged: {
                if (closeButton.hoverSuppressed && hovered && !closeButton.hovered)
                    closeButton.hoverSuppressed = false
            }
        }

        Row {
            width: parent.width - 40
            height: 34
            spacing: 12

            Text {
                id: titleText
                anchors.verticalCenter: parent.verticalCenter
                text: popup.title
                color: panelTheme.primaryText
                font.pixelSize: 20
                font.bold: true
            }

            Text {
                objectName: "detailsSummary"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - titleText.width - closeButton.width - 2 * parent.spacing
                text: popup.summary
                textFormat: Text.PlainText
                color: panelTheme.mutedTextAlt
                font.pixelSize: 11
                font.family: "Consolas"
                elide: Text.ElideRight
            }

            PanelCloseButton {
                id: closeButton
                objectName: "detailsCloseButton"
                anchors.verticalCenter: parent.verticalCenter
                toolTipText: popup.closeButtonText
                screenshotMode: popup.screenshotMode
                onClicked: popup.close()
            }
        }

        PanelListFrame {
            width: parent.width - 40
            height: parent.height - 40 - 34 - 36 - 2 * parent.spacing
            theme: panelTheme
            border.color: detailTextView.activeFocus ? panelTheme.accent : panelTheme.softBorder

            Flickable {
                id: detailFlick
                anchors.fill: parent
                anchors.margins: 1
                contentWidth: width
                contentHeight: detailTextView.height
                boundsBehavior: Flickable.StopAtBounds
                flickableDirection: Flickable.VerticalFlick
                clip: true

                ScrollBar.vertical: PanelScrollBar {
                    screenshotMode: popup.screenshotMode
                }

                TextEdit {
                    id: detailTextView
                    objectName: "detailsText"
                    width: Math.max(100, detailFlick.width - 16)
                    height: Math.max(implicitHeight, detailFlick.height)
                    text: popup.detailText
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.WrapAnywhere
                    readOnly: true
                    selectByMouse: true
                    persistentSelection: true
                    font.family: "Consolas"
                    font.pixelSize: 12
                    color: panelTheme.secondaryText
                    selectionColor: panelTheme.selection
                    selectedTextColor: panelTheme.selectedText
                    leftPadding: 12
                    rightPadding: 12
                    topPadding: 10
                    bottomPadding: 10
                    Accessible.name: popup.textName

                    ReadOnlyCopyMenu { }
                }
            }
        }

        Row {
            width: parent.width - 40
            height: 36
            spacing: 10

            Text {
                objectName: "detailsActionMessage"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - copyButton.width - parent.spacing
                text: popup.actionMessage
                color: panelTheme.successBorder
                font.pixelSize: 10
                elide: Text.ElideRight
            }

            XAPTDialogButton {
                id: copyButton
                objectName: "detailsCopyButton"
                anchors.verticalCenter: parent.verticalCenter
                width: 132
                height: 34
                primary: true
                text: qsTr("COPY ALL")
                Accessible.name: popup.copyButtonName
                screenshotMode: popup.screenshotMode
                onClicked: popup.copyAll()
            }
        }
    }
}
