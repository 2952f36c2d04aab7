import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "ExplorerAddress.js" as ExplorerAddress

// The receipt state of one attached file, and when it was stamped, its
// submitted hash and transactions. The receipt comes from the case's files,
// which travel with imported cases: its texts are shown as plain text, and
// only a web address is ever opened.
ColumnLayout {
    id: receipt

    property var blockchain: ({status: "missing", transactions: []})
    property var previewSelection: null
    property bool tableLayout: false
    readonly property real chainColumnWidth:
        Math.min(160, Math.max(64, (table.contentItem.width - 2 * table.cellPadding) * 0.22))
    readonly property int actionWidth: tableLayout ? 32 : 28
    readonly property string status: blockchain && blockchain.status ? String(blockchain.status)
                                                                     : "missing"
    readonly property bool stamped: status === "timestamped"
    readonly property var transactions: stamped && blockchain.transactions
                                        ? blockchain.transactions : []

    signal copyRequested(string text)
    signal openRequested(string url)

    // Amber only for the two problem states; a status of another kind is
    // not claimed to be a problem.
    function statusLook() {
        switch (status) {
        case "timestamped": return {text: qsTr("Blockchain timestamp"), colour: "#7FA2D0"}
        case "disabled": return {text: qsTr("Blockchain timestamp disabled"), colour: "#7FA2D0"}
        case "missing": return {text: qsTr("Not timestamped"), colour: "#7FA2D0"}
        case "invalid":
            return {text: qsTr("Blockchain receipt does not match this file"), colour: "#F0B16E"}
        case "unavailable":
            return {text: qsTr("Blockchain timestamp unavailable"), colour: "#F0B16E"}
        }
        return {text: qsTr("Blockchain timestamp unavailable"), colour: "#7FA2D0"}
    }

    function view(address, preview) {
        if (previewSelection)
            preview.open()
        else
            openRequested(address)
    }

    component ReceiptText: TextEdit {
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.WrapAnywhere
        textFormat: TextEdit.PlainText
        font.pointSize: Style.defaultTextPointSize
        color: "#EAF2FF"
        selectionColor: "#315783"
        selectedTextColor: "#EAF2FF"
        ReadOnlyCopyMenu {}
    }

    component Cell: QuillonText {
        Layout.alignment: Qt.AlignTop
        font.bold: true
        wrapMode: Text.Wrap
        elide: Text.ElideNone
        textFormat: Text.PlainText
    }

    component Action: CustomButton {
        Layout.alignment: Qt.AlignTop
        Layout.preferredWidth: receipt.actionWidth
        Layout.preferredHeight: receipt.actionWidth
        isDetails: true
        size: 18
    }

    spacing: tableLayout ? 0 : 4

    Cell {
        objectName: "caseFileBlockchainStatus"
        Layout.fillWidth: true
        Layout.bottomMargin: receipt.tableLayout ? 8 : 0
        color: receipt.statusLook().colour
        text: receipt.statusLook().text
    }
    Cell {
        objectName: "caseFileSubmittedHashLabel"
        visible: receipt.stamped
        Layout.fillWidth: true
        Layout.bottomMargin: receipt.tableLayout ? 4 : 0
        text: qsTr("Submitted Hash (Summary SHA-256):")
    }
    ReceiptText {
        objectName: "caseFileSubmittedHash"
        visible: receipt.stamped
        Layout.fillWidth: true
        Layout.bottomMargin: receipt.tableLayout ? 12 : 0
        text: receipt.stamped && receipt.blockchain.submittedHash
              ? receipt.blockchain.submittedHash : ""
    }
    DialogTableFrame {
        id: table
        objectName: "caseFileBlockchainFrame"
        visible: receipt.stamped && rows.count > 0
        Layout.fillWidth: true
        tableStyle: receipt.tableLayout

        Rectangle {
            objectName: "caseFileBlockchainHeader"
            visible: receipt.tableLayout
            Layout.fillWidth: true
            implicitHeight: Math.max(table.minimumHeaderHeight,
                                     headings.implicitHeight + 2 * table.cellPadding)
            color: table.headerColor
            RowLayout {
                id: headings
                anchors.fill: parent
                anchors.margins: table.cellPadding
                spacing: table.columnSpacing
                Cell {
                    objectName: "caseFileBlockchainChainHeader"
                    Layout.preferredWidth: receipt.chainColumnWidth
                    Layout.maximumWidth: receipt.chainColumnWidth
                    text: qsTr("Blockchain")
                }
                Cell {
                    objectName: "caseFileBlockchainIdHeader"
                    Layout.fillWidth: true
                    text: qsTr("Transaction ID")
                }
                Item {
                    Layout.preferredWidth: receipt.actionWidth * 2 + table.columnSpacing
                }
            }
        }
        Repeater {
            id: rows
            objectName: "caseFileBlockchainTransactions"
            model: receipt.transactions
            delegate: ColumnLayout {
                id: entry
                objectName: "caseFileBlockchainTransaction"
                required property var modelData
                required property int index
                readonly property var transaction: modelData ? modelData : ({})
                readonly property string address: transaction.url ? String(transaction.url) : ""
                Layout.fillWidth: true
                spacing: 0

                Item {
                    objectName: "caseFileBlockchainRow"
                    Layout.fillWidth: true
                    implicitHeight: receipt.tableLayout
                                    ? Math.max(44, cells.implicitHeight + 2 * table.cellPadding)
                                    : cells.implicitHeight
                    Rectangle {
                        objectName: "caseFileBlockchainRowBackground"
                        anchors.fill: parent
                        color: !receipt.tableLayout ? "transparent"
                               : entry.index % 2 === 0 ? table.evenRowColor : table.oddRowColor
                    }
                    RowLayout {
                        id: cells
                        anchors.fill: parent
                        anchors.margins: receipt.tableLayout ? table.cellPadding : 0
                        spacing: receipt.tableLayout ? table.columnSpacing : 4
                        Cell {
                            objectName: "caseFileTransactionLabel"
                            readonly property real columnWidth:
                                receipt.tableLayout ? receipt.chainColumnWidth
                                                    : Math.min(140, implicitWidth)
                            Layout.preferredWidth: columnWidth
                            Layout.maximumWidth: columnWidth
                            text: (entry.transaction.name ? entry.transaction.name : "")
                                  + (receipt.tableLayout ? "" : ":")
                        }
                        ReceiptText {
                            objectName: "caseFileTransactionText"
                            Layout.alignment: Qt.AlignTop
                            Layout.fillWidth: true
                            text: entry.transaction.id ? entry.transaction.id : ""
                        }
                        Action {
                            objectName: "caseFileTransactionCopy"
                            visualImageSource: "qrc:/svg/copy-icon"
                            toolTipText: qsTranslate("BlockChainItem", "Copy")
                            onClicked: receipt.copyRequested(entry.transaction.id
                                                             ? entry.transaction.id : "")
                        }
                        Action {
                            objectName: "caseFileTransactionOpen"
                            enabled: ExplorerAddress.isWebAddress(entry.address)
                            visualImageSource: "qrc:/svg/hyperlink"
                            toolTipText: qsTranslate("BlockChainItem", "View")
                            onClicked: receipt.view(entry.address, preview)
                        }
                    }
                }
                InlineBlockchainPreview {
                    id: preview
                    selection: receipt.previewSelection
                    url: entry.address
                }
            }
        }
    }
}
