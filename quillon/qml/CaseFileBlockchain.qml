import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "ExplorerAddress.js" as ExplorerAddress

// The receipt state of one attached file, and when it was stamped, its
// submitted hash and transactions. The receipt comes from the case's files,
// which travel with imported cases: its texts are shown as plain text.
ColumnLayout {
    id: receipt

    property var blockchain: null
    property var previewSelection: null
    property bool tableLayout: false

    signal copyRequested(string text)
    signal openRequested(string url)

    readonly property string status: blockchain && blockchain.status ? blockchain.status
                                                                     : "missing"
    readonly property bool stamped: status === "timestamped"
    readonly property var transactions: stamped && blockchain.transactions
                                        ? blockchain.transactions : []

    function statusText() {
        switch (status) {
        case "timestamped": return qsTr("Blockchain timestamp")
        case "disabled": return qsTr("Blockchain timestamp disabled")
        case "missing": return qsTr("Not timestamped")
        case "invalid": return qsTr("Blockchain receipt does not match this file")
        }
        return qsTr("Blockchain timestamp unavailable")
    }

    // A case file's transaction carries its whole explorer address.
    function view(transaction, row) {
        const page = transaction && transaction.url ? String(transaction.url) : ""
        if (previewSelection) {
            row.previewAddress = page
            previewSelection.current = row
        } else {
            openRequested(page)
        }
    }

    spacing: 4

    QuillonText {
        objectName: "caseFileBlockchainStatus"
        Layout.fillWidth: true
        font.bold: true
        wrapMode: Text.Wrap
        elide: Text.ElideNone
        textFormat: Text.PlainText
        color: receipt.status === "invalid" ? "#FF7777" : "#D8E5F7"
        text: receipt.statusText()
    }
    QuillonText {
        visible: receipt.stamped
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        elide: Text.ElideNone
        textFormat: Text.PlainText
        text: qsTr("Submitted Hash (Summary SHA-256):")
    }
    TextEdit {
        objectName: "caseFileBlockchainHash"
        visible: receipt.stamped
        Layout.fillWidth: true
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.WrapAnywhere
        textFormat: TextEdit.PlainText
        font.pointSize: Style.defaultTextPointSize
        color: "#EAF2FF"
        selectionColor: "#315783"
        selectedTextColor: "#EAF2FF"
        text: receipt.stamped && receipt.blockchain.submittedHash
              ? receipt.blockchain.submittedHash : ""
    }
    Repeater {
        model: receipt.transactions
        delegate: GridLayout {
            id: row
            objectName: "caseFileTransaction"
            required property var modelData
            property string previewAddress: ""
            readonly property bool previewOpen: receipt.previewSelection !== null
                                                && receipt.previewSelection.current === row
            Layout.fillWidth: true
            // A delegate of the column: held to it, so the id wraps and the
            // preview spans the whole width.
            Layout.preferredWidth: receipt.width
            columns: receipt.tableLayout ? 4 : 3
            columnSpacing: 6
            rowSpacing: 2
            QuillonText {
                font.bold: true
                textFormat: Text.PlainText
                text: row.modelData && row.modelData.name ? row.modelData.name : ""
            }
            CustomButton {
                objectName: "caseFileTransactionCopy"
                isDetails: true
                visualImageSource: "qrc:/svg/copy-icon"
                toolTipText: qsTr("Copy")
                size: 16
                Layout.preferredWidth: 28
                Layout.preferredHeight: 26
                onClicked: receipt.copyRequested(row.modelData.id)
            }
            QuillonButton {
                objectName: "caseFileTransactionView"
                enabled: ExplorerAddress.isWebAddress(row.modelData ? row.modelData.url : "")
                text: qsTr("View")
                Layout.preferredWidth: 56
                Layout.preferredHeight: 26
                onClicked: receipt.view(row.modelData, row)
            }
            TextEdit {
                objectName: "caseFileTransactionId"
                Layout.fillWidth: true
                Layout.columnSpan: receipt.tableLayout ? 1 : 3
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.WrapAnywhere
                textFormat: TextEdit.PlainText
                font.pointSize: Style.defaultTextPointSize
                color: "#EAF2FF"
                selectionColor: "#315783"
                selectedTextColor: "#EAF2FF"
                text: row.modelData && row.modelData.id ? row.modelData.id : ""
            }
            Loader {
                id: preview
                objectName: "caseFilePreview"
                Layout.fillWidth: true
                Layout.columnSpan: receipt.tableLayout ? 4 : 3
                Layout.preferredHeight: 520
                visible: active
                active: row.previewOpen
                source: receipt.previewSelection ? receipt.previewSelection.viewerSource : ""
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
