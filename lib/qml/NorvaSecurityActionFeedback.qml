import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T

// The outcome display of the security actions, laid by its host over a view:
// a short toast for a success, a modal error box that stays until acknowledged.
// Messages come from hosts and facade results, so every one is shown as plain
// text: no markup renders and no image loads.
Item {
    id: feedback

    readonly property bool errorVisible: errorPopup.visible
    property var feedbackDesign: null
    property bool feedbackDarkTheme: true
    property string errorText: ""
    property string successText: ""

    function showCopied() {
        showSuccess(qsTr("Copied"));
    }

    function showSuccess(message) {
        copiedAnimation.stop();
        successText = textOr(message, qsTr("Done"));
        copiedToast.opacity = 1;
        copiedToast.visible = true;
        copiedAnimation.start();
    }

    function showError(message) {
        hideToast();
        errorText = textOr(message, qsTr("The Security action failed."));
        if (!errorPopup.visible)
            errorPopup.open();
        else
            Qt.callLater(focusOkButton);
    }

    function dismissError() {
        errorPopup.close();
    }

    // Any value a caller hands in is shown as text; nothing at all gets the fallback.
    function textOr(message, fallback) {
        var text = message === undefined || message === null ? "" : String(message);
        return text.length > 0 ? text : fallback;
    }

    function hideToast() {
        copiedAnimation.stop();
        copiedToast.visible = false;
        copiedToast.opacity = 0;
    }

    function focusOkButton() {
        if (errorPopup.visible)
            okButton.forceActiveFocus();
    }

    NorvaSecurityDialogPalette {
        id: feedbackPalette
        design: feedback.feedbackDesign
        darkTheme: feedback.feedbackDarkTheme
    }

    Rectangle {
        id: copiedToast
        objectName: "copiedToast"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        z: 2
        width: toastLabel.implicitWidth + 32
        height: 34
        radius: 10
        color: feedbackPalette.backgroundColor
        border.width: 1
        border.color: feedbackPalette.borderColor
        visible: false
        opacity: 0

        Text {
            id: toastLabel
            objectName: "toastLabel"
            anchors.centerIn: parent
            textFormat: Text.PlainText
            color: feedbackPalette.titleTextColor
            font.pixelSize: 12
            font.bold: true
            text: feedback.successText
        }
    }

    SequentialAnimation {
        id: copiedAnimation
        objectName: "copiedAnimation"
        PauseAnimation { duration: 700 }
        NumberAnimation {
            target: copiedToast
            property: "opacity"
            to: 0
            duration: 300
            easing.type: Easing.OutCubic
        }
        ScriptAction { script: copiedToast.visible = false }
    }

    Popup {
        id: errorPopup
        objectName: "errorPopup"
        parent: feedback
        modal: true
        focus: true
        z: 1000
        padding: 0
        closePolicy: Popup.NoAutoClose
        width: Math.min(460, feedback.width - 32)
        height: Math.min(feedback.height - 32, Math.max(180, errorMessage.contentHeight + 116))
        x: Math.max(16, (feedback.width - width) / 2)
        y: Math.max(16, (feedback.height - height) / 2)

        onOpened: feedback.focusOkButton()
        onClosed: feedback.errorText = ""

        T.Overlay.modal: Rectangle {
            color: feedbackPalette.overlayColor
        }

        background: Rectangle {
            radius: 14
            color: feedbackPalette.backgroundColor
            border.width: 1
            border.color: feedbackPalette.errorColor
        }

        contentItem: Item {
            // Inside the popup: a modal popup blocks the shortcuts of the items under it.
            Shortcut {
                sequences: ["Return", "Enter"]
                enabled: errorPopup.visible
                onActivated: feedback.dismissError()
            }

            Text {
                id: errorTitle
                objectName: "errorTitle"
                x: 16
                y: 16
                width: parent.width - 32
                textFormat: Text.PlainText
                color: feedbackPalette.titleTextColor
                font.pixelSize: 16
                font.bold: true
                elide: Text.ElideRight
                text: qsTr("Security action failed")
            }

            // A message taller than the largest box scrolls rather than being cut.
            Flickable {
                id: errorMessageView
                objectName: "errorMessageView"
                x: 16
                y: errorTitle.y + errorTitle.height + 10
                width: parent.width - 32
                height: Math.max(0, buttonRow.y - 10 - y)
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                flickableDirection: Flickable.VerticalFlick
                contentWidth: width
                contentHeight: errorMessage.contentHeight

                Text {
                    id: errorMessage
                    objectName: "errorMessage"
                    width: errorMessageView.width
                    textFormat: Text.PlainText
                    color: feedbackPalette.errorColor
                    font.pixelSize: 12
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                    verticalAlignment: Text.AlignTop
                    text: feedback.errorText
                }
            }

            // In the right margin, so that the message keeps the full width.
            NorvaSecurityScrollBar {
                objectName: "errorMessageScrollBar"
                target: errorMessageView
                x: errorMessageView.x + errorMessageView.width + 2
                y: errorMessageView.y
                height: errorMessageView.height
                trackColor: feedbackPalette.scrollTrackColor
                trackBorderColor: feedbackPalette.scrollTrackBorderColor
                thumbColor: feedbackPalette.scrollThumbColor
                thumbHoverColor: feedbackPalette.scrollThumbHoverColor
                thumbPressedColor: feedbackPalette.radioAccentColor
                thumbBorderColor: feedbackPalette.scrollTrackBorderColor
                thumbHoverBorderColor: feedbackPalette.activeBorderColor
                thumbPressedBorderColor: feedbackPalette.activeBorderColor
            }

            Item {
                id: buttonRow
                x: 16
                y: parent.height - 16 - height
                width: parent.width - 32
                height: 32

                Button {
                    id: okButton
                    objectName: "okButton"
                    anchors.right: parent.right
                    width: 100
                    height: 32
                    hoverEnabled: true
                    text: qsTr("OK")
                    font.pixelSize: 12
                    font.bold: true
                    onClicked: feedback.dismissError()

                    background: Rectangle {
                        radius: 8
                        color: feedbackPalette.primaryButtonFill(okButton.enabled, okButton.down,
                                                                 okButton.hovered
                                                                 || okButton.activeFocus)
                        border.width: okButton.activeFocus ? 2 : 1
                        border.color: feedbackPalette.primaryButtonBorder(okButton.enabled,
                                                                          okButton.activeFocus,
                                                                          okButton.hovered)
                    }

                    contentItem: Text {
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        font: okButton.font
                        color: feedbackPalette.primaryButtonText(okButton.enabled)
                        text: okButton.text
                    }
                }
            }
        }
    }
}
