import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The warnings an acquisition's packaging reported: a long text of paths and
// reasons, scrollable, selectable and copied through the copy menu. Only OK
// closes it, so the investigator cannot lose it by a stray key or click.
PopupFrame {
    id: warnings

    property string warningTitle: ""
    property string warningText: ""

    parent: Overlay.overlay
    width: parent ? Math.min(800, Math.max(320, parent.width - 48)) : 800
    height: parent ? Math.min(560, Math.max(240, parent.height - 64)) : 560

    contentItem: ColumnLayout {
        spacing: 14

        QuillonText {
            objectName: "warningsTitle"
            Layout.fillWidth: true
            text: warnings.warningTitle
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            elide: Text.ElideNone
            horizontalAlignment: Text.AlignHCenter
            font.pointSize: 18
            font.bold: true
            color: "#EAF2FF"
        }

        ScrollView {
            id: warningScroll
            objectName: "warningScroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: availableWidth
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
            ScrollBar.vertical.policy: ScrollBar.AsNeeded
            background: Rectangle {
                radius: 8
                color: "#071426"
                border.width: 1
                border.color: "#42699A"
            }

            TextArea {
                id: warningsText
                objectName: "warningsText"
                width: warningScroll.availableWidth
                text: warnings.warningText
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                persistentSelection: true
                wrapMode: TextEdit.Wrap
                color: "#D8E5F7"
                selectionColor: "#315B88"
                selectedTextColor: "#EAF2FF"
                padding: 10
                background: null

                ReadOnlyCopyMenu {
                    target: warningsText
                }
            }
        }

        QuillonButton {
            objectName: "warningsOk"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 250
            Layout.preferredHeight: 32
            primary: true
            text: qsTr("OK")
            onClicked: warnings.close()
        }
    }
}
