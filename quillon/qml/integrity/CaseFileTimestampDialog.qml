import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts

// The timestamp receipt of one attached file, and on request the explorer
// page of one of its transactions. The explorer is made only once a
// transaction is opened and goes with the popup, so no web page outlives it.
// The entry comes from the case's files, which travel with imported cases:
// its name is shown as plain text.
Popup {
    id: dialog

    property var fileRecord: null
    property url explorerUrl: ""
    property url explorerSource: Qt.resolvedUrl("Bchain.qml")

    signal copyRequested(string text)

    function showFile(file) {
        explorerUrl = ""
        fileRecord = file
        open()
        scroll.contentY = 0
    }

    parent: Overlay.overlay
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    width: parent ? Math.min(1000, parent.width - 32) : 1000
    height: parent ? Math.min(720, parent.height - 32) : 720
    padding: 18
    modal: true
    dim: false
    focus: true
    closePolicy: Popup.CloseOnEscape
    visible: false

    onClosed: {
        explorerUrl = ""
        fileRecord = null
    }
    // Set, not bound: the page may move on by itself, and the address field
    // must follow it there.
    onExplorerUrlChanged: {
        if (explorer.item && explorerUrl.toString() !== "")
            explorer.item.url = explorerUrl
    }

    background: Rectangle {
        radius: 8
        color: "#10233C"
        border.width: 1
        border.color: "#42699A"
    }

    contentItem: ColumnLayout {
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            QuillonText {
                objectName: "caseFileTimestampTitle"
                Layout.fillWidth: true
                text: qsTranslate("CaseFilesPanel", "Timestamp info")
                font.pointSize: 14
                font.bold: true
                wrapMode: Text.Wrap
                elide: Text.ElideNone
                color: "#EAF2FF"
            }
            QuillonButton {
                id: closeButton
                objectName: "caseFileTimestampClose"
                Layout.preferredWidth: 32
                Layout.preferredHeight: 32
                Layout.alignment: Qt.AlignTop
                padding: 0
                focusPolicy: Qt.StrongFocus
                Accessible.name: qsTranslate("CaseManager", "Close")
                contentItem: Item {
                    ColorImage {
                        anchors.centerIn: parent
                        width: 20
                        height: 20
                        source: "qrc:/svg/x.svg"
                        sourceSize: Qt.size(40, 40)
                        fillMode: Image.PreserveAspectFit
                        color: closeButton.visualHovered || closeButton.down ? "#F9C712"
                                                                             : "#D8E5F7"
                    }
                }
                onClicked: dialog.close()

                RRToolTip {
                    objectName: "caseFileTimestampCloseToolTip"
                    text: closeButton.Accessible.name
                    visible: dialog.visible && closeButton.visualHovered && !closeButton.pressed
                }
            }
        }

        Flickable {
            id: scroll
            objectName: "caseFileTimestampScroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            flickableDirection: Flickable.VerticalFlick
            boundsBehavior: Flickable.StopAtBounds
            contentWidth: width
            contentHeight: content.implicitHeight

            ScrollBar.vertical: ScrollBar {
                id: scrollBar
                objectName: "caseFileTimestampScrollBar"
                width: 12
                padding: 3
                minimumSize: 0.08
                policy: ScrollBar.AlwaysOn
                visible: scroll.contentHeight > scroll.height
                contentItem: Rectangle {
                    implicitWidth: 6
                    radius: 4
                    color: scrollBar.pressed ? "#F9C712"
                                             : (scrollBar.hovered ? "#7FA2D0" : "#4F6F9A")
                }
                background: Rectangle {
                    radius: 6
                    color: "#071426"
                }
            }

            ColumnLayout {
                id: content
                width: Math.max(0, scroll.width - scrollBar.width - 6)
                spacing: 12

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 4

                    QuillonText {
                        objectName: "caseFileTimestampFilenameLabel"
                        Layout.maximumWidth: 140
                        Layout.alignment: Qt.AlignTop
                        text: qsTranslate("CaseDetail", "File Name:")
                        font.bold: true
                        wrapMode: Text.Wrap
                        elide: Text.ElideNone
                    }
                    TextEdit {
                        id: fileName
                        objectName: "caseFileTimestampFilename"
                        Layout.fillWidth: true
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.Wrap
                        textFormat: TextEdit.PlainText
                        font.pointSize: Style.defaultTextPointSize
                        color: "#EAF2FF"
                        selectionColor: "#315783"
                        selectedTextColor: "#EAF2FF"
                        text: dialog.fileRecord && dialog.fileRecord.fileName
                              ? dialog.fileRecord.fileName : ""

                        ReadOnlyCopyMenu {
                            target: fileName
                        }
                    }
                }

                CaseFileBlockchain {
                    objectName: "caseFileTimestampBlockchain"
                    Layout.fillWidth: true
                    tableLayout: true
                    blockchain: dialog.fileRecord && dialog.fileRecord.blockchain
                                ? dialog.fileRecord.blockchain : null
                    onCopyRequested: text => dialog.copyRequested(text)
                    onOpenRequested: url => dialog.explorerUrl = url
                }

                Loader {
                    id: explorer
                    objectName: "caseFileTimestampExplorer"
                    Layout.fillWidth: true
                    // A viewer that failed takes no room: its message stands
                    // right under the block.
                    Layout.preferredHeight: visible ? 520 : 0
                    visible: active && status !== Loader.Error
                    active: dialog.visible && dialog.explorerUrl.toString() !== ""
                    source: dialog.explorerSource
                    // The page keeps the keys it is given, Escape among them,
                    // so the popup takes Escape first while the keyboard is here.
                    Shortcut {
                        function inExplorer(focused) {
                            for (let inside = focused; inside && explorer.item; inside = inside.parent) {
                                if (inside === explorer.item)
                                    return true
                            }
                            return false
                        }

                        sequence: StandardKey.Cancel
                        enabled: dialog.opened && inExplorer(explorer.Window.activeFocusItem)
                        onActivated: dialog.close()
                    }
                    // Sized by the popup, not by the page it holds.
                    onLoaded: {
                        item.width = Qt.binding(() => explorer.width)
                        item.height = Qt.binding(() => explorer.height)
                        item.url = dialog.explorerUrl
                    }
                }

                QuillonText {
                    objectName: "caseFileTimestampExplorerError"
                    Layout.fillWidth: true
                    visible: explorer.status === Loader.Error
                    text: qsTr("Could not load blockchain viewer.")
                    color: "#F0B16E"
                    wrapMode: Text.Wrap
                    elide: Text.ElideNone
                }
            }
        }
    }
}
