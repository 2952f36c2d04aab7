import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "ExplorerAddress.js" as ExplorerAddress

// The blockchain receipts of a package: the submitted hash and one row per
// transaction with Copy and View. View opens the explorer page in the
// pane's own view, or inline through a preview selection. Receipts travel
// with imported cases: their texts are plain text, and only a web address
// is ever opened.
ColumnLayout {
    id: receipts

    property alias model: list.model
    property var bchain: null
    property var previewSelection: null
    // Read from the list rather than copied by its rows: a list view makes
    // rows only as they scroll into sight. Another model starts it afresh.
    property string submittedHash: firstSubmittedHash(list.model)

    function firstSubmittedHash(transactions) {
        const count = transactions && transactions.length ? transactions.length : 0
        for (let i = 0; i < count; ++i)
            if (transactions[i] && transactions[i].submittedHash)
                return transactions[i].submittedHash
        return ""
    }

    function view(transaction, row) {
        if (previewSelection)
            row.preview.open()
        else if (bchain) {
            bchain.visible = true
            bchain.url = ExplorerAddress.transactionPage(transaction)
        }
    }

    spacing: 6

    QuillonText {
        text: qsTr("BlockChain Transaction ID:")
        font.bold: true
        color: "#D8E5F7"
        textFormat: Text.PlainText
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 6
        QuillonText {
            text: qsTr("Submitted Hash:")
            font.bold: true
            color: "#EAF2FF"
            textFormat: Text.PlainText
        }
        QuillonText {
            objectName: "blockchainSubmittedHash"
            Layout.fillWidth: true
            elide: Text.ElideNone
            color: "#EAF2FF"
            textFormat: Text.PlainText
            text: receipts.submittedHash
        }
    }
    ListView {
        id: list
        objectName: "blockchainTransactions"
        Layout.fillWidth: true
        Layout.preferredHeight: receipts.previewSelection ? contentHeight : 72
        interactive: !receipts.previewSelection
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        delegate: Item {
            id: row
            objectName: "blockchainTransaction"
            required property var modelData
            readonly property alias preview: preview
            readonly property var transaction: modelData ? modelData : ({})
            readonly property bool placeholder: transaction.name === "Blockchain"
            readonly property string page: transaction.url && transaction.id
                                           ? ExplorerAddress.transactionPage(transaction) : ""
            width: ListView.view.width
            height: 32 + (preview.expanded ? preview.height + 6 : 0)

            RowLayout {
                width: parent.width
                height: 32
                spacing: 6
                QuillonText {
                    objectName: "blockchainTransactionName"
                    Layout.preferredWidth: 100
                    font.bold: true
                    color: "#EAF2FF"
                    textFormat: Text.PlainText
                    text: row.transaction.name ? row.transaction.name : ""
                }
                CustomButton {
                    objectName: "blockchainTransactionCopy"
                    visible: !row.placeholder
                    isDetails: true
                    visualImageSource: "qrc:/svg/copy-icon"
                    toolTipText: qsTr("Copy")
                    size: 18
                    Layout.preferredWidth: 28
                    Layout.preferredHeight: 28
                    onClicked: controller.copyToClipboard(row.transaction.id)
                }
                CustomButton {
                    objectName: "blockchainTransactionOpen"
                    visible: !row.placeholder
                    enabled: ExplorerAddress.isWebAddress(row.page)
                    isDetails: true
                    visualImageSource: "qrc:/svg/hyperlink"
                    toolTipText: qsTr("View")
                    size: 18
                    Layout.preferredWidth: 28
                    Layout.preferredHeight: 28
                    onClicked: receipts.view(row.transaction, row)
                }
                QuillonText {
                    objectName: "blockchainTransactionId"
                    Layout.fillWidth: true
                    color: "#EAF2FF"
                    textFormat: Text.PlainText
                    text: row.transaction.id ? row.transaction.id : ""
                }
            }
            InlineBlockchainPreview {
                id: preview
                y: 38
                width: row.width
                height: implicitHeight
                selection: receipts.previewSelection
                url: row.page
            }
        }
    }
}
