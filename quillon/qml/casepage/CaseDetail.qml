import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "." as QuillonUi

// The selected case: its identifiers, for a closed case its package with
// the receipts, the description, a bulk case's URLs and the attached files
// with their receipts. One receipt preview is open in the pane at a time.
Item {
    id: detailItem

    property alias bchainVisible: previews.visible

    readonly property bool hasController: typeof controller !== "undefined" && controller !== null
    readonly property var caseItem: hasController ? controller.selectedCase : null
    readonly property var archive: caseItem ? caseItem.archive : null
    readonly property var files: caseItem && controller.caseFiles ? controller.caseFiles.files : []
    readonly property real heldWidth: Math.max(0, width - 44)

    function resetScrollPosition() {
        frame.resetScrollPosition()
    }

    function value(name) {
        return caseItem ? caseItem[name] : ""
    }

    // Decimal megabytes with two decimals, as the package size is quoted.
    function megabytes(bytes) {
        return (Number(bytes) / 1000000).toFixed(2)
    }

    anchors.fill: parent

    QuillonUi.BlockchainPreviewSelection {
        id: previews
        objectName: "caseBlockchainPreviewSelection"
    }

    Connections {
        target: detailItem.hasController ? controller : null
        function onSelectedCaseChanged() {
            previews.visible = false
            Qt.callLater(detailItem.resetScrollPosition)
        }
    }

    component Heading: QuillonText {
        font.bold: true
        font.pointSize: 9
        color: "#D8E5F7"
        elide: Text.ElideNone
        textFormat: Text.PlainText
    }

    QuillonUi.DetailFrame {
        id: frame
        objectName: "caseDetailFrame"
        bodyWidth: rows.implicitWidth
        bodyHeight: rows.implicitHeight

        ColumnLayout {
            x: 10
            y: 10
            width: Math.max(frame.width - 24, rows.implicitWidth + 20)
            ColumnLayout {
                id: rows
                Layout.preferredWidth: Math.max(detailItem.width - 44, implicitWidth)
                Layout.rightMargin: 20
                Layout.alignment: Qt.AlignTop
                spacing: 8

                RowLayout {
                    spacing: 10
                    Repeater {
                        model: [
                            { heading: qsTr("External Case Details"), id: "externalId",
                              name: "externalName" },
                            { heading: qsTr("Internal Case Details"), id: "internalId",
                              name: "internalName" }
                        ]
                        delegate: ColumnLayout {
                            required property var modelData
                            // Half the pane, or more for a long value, which
                            // then widens the content instead of overlapping.
                            Layout.preferredWidth: Math.max(detailItem.width / 2, implicitWidth)
                            Layout.alignment: Qt.AlignTop
                            QuillonText {
                                font.bold: true
                                font.pointSize: 10
                                elide: Text.ElideNone
                                textFormat: Text.PlainText
                                text: modelData.heading
                            }
                            QuillonUi.DetailTable {
                                objectName: modelData.id + "Rows"
                                rows: [
                                    { label: qsTr("ID:"), value: detailItem.value(modelData.id),
                                      name: modelData.id },
                                    { label: qsTr("Name:"), value: detailItem.value(modelData.name),
                                      name: modelData.name }
                                ]
                            }
                        }
                    }
                }
                ColumnLayout {
                    objectName: "casePackageSection"
                    visible: !!detailItem.archive
                    spacing: 8
                    QuillonUi.DetailSeparator {}
                    Heading {
                        objectName: "casePackageHeading"
                        text: qsTr("Case Package") + " "
                              + detailItem.megabytes(detailItem.archive ? detailItem.archive.size : 0)
                              + " " + qsTr("MB")
                    }
                    QuillonUi.DetailPackage {
                        Layout.fillWidth: true
                        textColour: "#EAF2FF"
                        archive: detailItem.archive
                        summary: detailItem.caseItem ? detailItem.caseItem.summary : null
                    }
                    QuillonUi.BlockChainItem {
                        objectName: "caseBlockchain"
                        Layout.fillWidth: true
                        model: detailItem.archive && detailItem.archive.blockChain
                               ? detailItem.archive.blockChain.transactions : null
                        previewSelection: previews
                    }
                }
                QuillonUi.DetailSeparator {}
                Heading { text: qsTr("Description") }
                QuillonText {
                    objectName: "caseDescription"
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    elide: Text.ElideNone
                    textFormat: Text.PlainText
                    color: "#EAF2FF"
                    text: detailItem.value("description")
                }
                ColumnLayout {
                    objectName: "caseBulkSection"
                    visible: !!detailItem.caseItem && detailItem.caseItem.batch
                    Heading { text: qsTr("Bulk") }
                    QuillonUi.TextArea {
                        objectName: "caseBulkUrls"
                        Layout.fillWidth: true
                        Layout.preferredHeight: 150
                        readOnly: true
                        textFormat: TextEdit.PlainText
                        wrapMode: TextEdit.Wrap
                        text: detailItem.value("batchUrls")
                    }
                }
                ColumnLayout {
                    objectName: "caseAttachedFilesSection"
                    visible: attachedFiles.count > 0
                    Layout.preferredWidth: detailItem.heldWidth
                    Layout.maximumWidth: detailItem.heldWidth
                    spacing: 8
                    QuillonUi.DetailSeparator {}
                    Heading {
                        objectName: "caseAttachedFilesHeading"
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        text: qsTr("Attached Files")
                    }
                    Repeater {
                        id: attachedFiles
                        objectName: "caseAttachedFiles"
                        model: detailItem.files
                        delegate: ColumnLayout {
                            required property var modelData
                            required property int index
                            objectName: "caseAttachedFile"
                            Layout.fillWidth: true
                            spacing: 4
                            RowLayout {
                                Layout.fillWidth: true
                                spacing: 6
                                QuillonText {
                                    objectName: "caseAttachedFileNameLabel"
                                    Layout.maximumWidth: 140
                                    Layout.alignment: Qt.AlignTop
                                    font.bold: true
                                    wrapMode: Text.Wrap
                                    elide: Text.ElideNone
                                    textFormat: Text.PlainText
                                    text: (index + 1) + ". " + qsTr("File Name:")
                                }
                                TextEdit {
                                    id: fileName
                                    objectName: "caseAttachedFileText"
                                    Layout.fillWidth: true
                                    readOnly: true
                                    selectByMouse: true
                                    textFormat: TextEdit.PlainText
                                    wrapMode: TextEdit.Wrap
                                    font.pointSize: Style.defaultTextPointSize
                                    color: "#EAF2FF"
                                    selectionColor: "#315783"
                                    selectedTextColor: "#EAF2FF"
                                    text: modelData.fileName ? modelData.fileName : ""
                                    QuillonUi.ReadOnlyCopyMenu {}
                                }
                            }
                            QuillonUi.CaseFileBlockchain {
                                Layout.fillWidth: true
                                blockchain: modelData.blockchain ? modelData.blockchain : null
                                previewSelection: previews
                                onCopyRequested: text => controller.copyToClipboard(text)
                            }
                        }
                    }
                }
            }
        }
    }
}
