import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "ExplorerAddress.js" as ExplorerAddress

// The blockchain receipts of a package: the submitted hash and one row per
// transaction with Copy and View. View opens the explorer page in the
// pane's own view, or inline through a preview selection.
ColumnLayout {
    id: receipts

    property var model: null
    property Item bchain: null
    property var previewSelection: null
    readonly property var transactions: model ? model : []
    readonly property string submittedHash: {
        for (let i = 0; i < transactions.length; ++i)
            if (transactions[i] && transactions[i].submittedHash)
                return transactions[i].submittedHash
        return ""
    }

    function view(transaction, row) {
        const page = ExplorerAddress.transactionPage(transaction)
        if (previewSelection) {
            row.previewAddress = page
            previewSelection.current = row
        } else if (bchain) {
            bchain.url = page
            bchain.visible = true
        }
    }

    spacing: 4

    QuillonText {
        text: qsTr("BlockChain Transaction ID:")
        font.bold: true
        textFormat: Text.PlainText
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 6
        QuillonText {
            text: qsTr("Submitted Hash:")
            font.bold: true
            textFormat: Text.PlainText
        }
        QuillonText {
            objectName: "blockchainSubmittedHash"
            Layout.fillWidth: true
            elide: Text.ElideNone
            textFormat: Text.PlainText
            text: receipts.submittedHash
        }
    }
    ListView {
        id: list
        objectName: "blockchainTransactions"
        Layout.fillWidth: true
        Layout.preferredHeight: receipts.previewSelection ? contentHeight : 72
        implicitWidth: contentItem.childrenRect.width
        interactive: !receipts.previewSelection
        clip: true
        model: receipts.transactions
        ScrollBar.vertical: ScrollBar { policy: receipts.previewSelection ? ScrollBar.AlwaysOff
                                                                          : ScrollBar.AsNeeded }
        delegate: ColumnLayout {
            id: row
            objectName: "blockchainTransaction"
            required property var modelData
            property string previewAddress: ""
            readonly property bool placeholder: modelData && modelData.name === "Blockchain"
            readonly property bool previewOpen: receipts.previewSelection !== null
                                                && receipts.previewSelection.current === row
            width: ListView.view.width
            spacing: 0
            RowLayout {
                Layout.preferredHeight: 32
                spacing: 6
                QuillonText {
                    Layout.preferredWidth: 100
                    font.bold: true
                    textFormat: Text.PlainText
                    text: row.modelData && row.modelData.name ? row.modelData.name : ""
                }
                CustomButton {
                    objectName: "blockchainCopy"
                    visible: !row.placeholder
                    isDetails: true
                    visualImageSource: "qrc:/svg/copy-icon"
                    toolTipText: qsTr("Copy")
                    size: 16
                    Layout.preferredWidth: 28
                    Layout.preferredHeight: 26
                    onClicked: controller.copyToClipboard(row.modelData.id)
                }
                QuillonButton {
                    objectName: "blockchainView"
                    visible: !row.placeholder
                    enabled: ExplorerAddress.isWebAddress(row.modelData ? row.modelData.url : "")
                    text: qsTr("View")
                    Layout.preferredWidth: 56
                    Layout.preferredHeight: 26
                    onClicked: receipts.view(row.modelData, row)
                }
                QuillonText {
                    objectName: "blockchainTransactionId"
                    elide: Text.ElideNone
                    textFormat: Text.PlainText
                    text: row.modelData && row.modelData.id ? row.modelData.id : ""
                }
            }
            Loader {
                id: preview
                objectName: "blockchainPreview"
                Layout.fillWidth: true
                Layout.preferredHeight: 520
                visible: active
                active: row.previewOpen
                source: receipts.previewSelection ? receipts.previewSelection.viewerSource : ""
                // Sized by the row, not by the page it holds.
                onLoaded: {
                    item.url = Qt.binding(() => row.previewAddress)
                    item.width = Qt.binding(() => preview.width)
                    item.height = Qt.binding(() => preview.height)
                }
            }
        }
    }
}
