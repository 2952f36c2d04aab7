import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The selected evidence: identity, URL with its copy button, investigator
// and comment, the acquisition's times and exit address, package, summary,
// receipts and the snapshot. It calls the controller only to copy the URL.
Item {
    id: detailItem

    property alias bchainVisible: explorer.visible

    readonly property bool hasController: typeof controller !== "undefined" && controller !== null
    readonly property var evidence: hasController ? controller.selectedEvidence : null
    readonly property var acquisition: hasController ? controller.selectedAcquisition : null
    readonly property var archive: evidence ? evidence.archive : null

    function resetScrollPosition() {
        frame.resetScrollPosition()
    }

    function copyUrl() {
        if (evidence)
            controller.copyToClipboard(evidence.url)
    }

    anchors.fill: parent

    Connections {
        target: detailItem.hasController ? controller : null
        function onSelectedEvidenceChanged() { Qt.callLater(detailItem.resetScrollPosition) }
    }

    component Label: QuillonText {
        font.bold: true
        elide: Text.ElideNone
        textFormat: Text.PlainText
    }
    // Wrapped lines are held to the visible width beside the labels.
    readonly property real wrappedWidth: Math.max(120, frame.width - 160)

    component Value: QuillonText {
        Layout.fillWidth: true
        elide: Text.ElideNone
        textFormat: Text.PlainText
    }

    DetailFrame {
        id: frame
        objectName: "evidenceDetailFrame"
        bodyWidth: rows.implicitWidth
        bodyHeight: rows.implicitHeight

        ColumnLayout {
            x: 10
            y: 10
            width: frame.contentWidth - 12
            ColumnLayout {
                id: rows
                Layout.preferredWidth: frame.contentWidth - 32
                Layout.rightMargin: 20
                Layout.alignment: Qt.AlignTop
                spacing: 6

                GridLayout {
                    Layout.fillWidth: true
                    columns: 2
                    columnSpacing: 10
                    rowSpacing: 4

                    Label { text: qsTr("Evidence ID:") }
                    Value {
                        objectName: "evidenceIdValue"
                        text: detailItem.evidence ? detailItem.evidence.uid : ""
                    }
                    Label { text: qsTr("Evidence Type:") }
                    Value { text: detailItem.evidence ? detailItem.evidence.parentType : "" }
                    Label { text: qsTr("Evidence Url:") }
                    RowLayout {
                        Layout.fillWidth: true
                        Layout.preferredHeight: 26
                        spacing: 6
                        CustomButton {
                            objectName: "evidenceUrlCopy"
                            isDetails: true
                            toolTipText: qsTr("Copy")
                            visualImageSource: "qrc:/svg/copy-icon"
                            size: 16
                            fontPointSize: 6
                            Layout.maximumWidth: 28
                            Layout.maximumHeight: 26
                            Layout.preferredWidth: 28
                            Layout.preferredHeight: 26
                            onClicked: detailItem.copyUrl()
                        }
                        Value {
                            objectName: "evidenceUrlValue"
                            text: detailItem.evidence ? detailItem.evidence.url : ""
                        }
                    }
                    Label { text: qsTr("Investigator:") }
                    Value {
                        objectName: "evidenceInvestigatorValue"
                        text: detailItem.acquisition ? detailItem.acquisition.investigator : ""
                    }
                    Label {
                        visible: !!detailItem.evidence
                        Layout.alignment: Qt.AlignTop
                        text: qsTr("Comment:")
                    }
                    Value {
                        objectName: "evidenceCommentValue"
                        visible: !!detailItem.evidence
                        Layout.maximumWidth: detailItem.wrappedWidth
                        wrapMode: Text.WordWrap
                        text: detailItem.hasController ? controller.selectedEvidenceComment : ""
                    }
                    Item {
                        visible: commentError.visible
                        implicitWidth: 1
                    }
                    Value {
                        id: commentError
                        objectName: "evidenceCommentError"
                        visible: text !== ""
                        Layout.maximumWidth: detailItem.wrappedWidth
                        wrapMode: Text.WordWrap
                        color: "#F9C712"
                        text: detailItem.hasController ? controller.selectedEvidenceCommentError : ""
                    }
                }
                DetailTable {
                    objectName: "evidenceAcquisitionRows"
                    Layout.fillWidth: true
                    rows: [
                        { label: qsTr("Exit Country/IP:"),
                          value: detailItem.acquisition ? detailItem.acquisition.ip : "" },
                        { label: qsTr("Started at:"),
                          value: detailItem.acquisition ? detailItem.acquisition.startedAtString : "" },
                        { label: qsTr("Completed at:"),
                          value: detailItem.acquisition ? detailItem.acquisition.endedAtString : "" },
                        { label: "", value: "" }
                    ]
                }
                DetailSeparator {}
                DetailPackage {
                    Layout.fillWidth: true
                    archive: detailItem.archive
                    summary: detailItem.evidence ? detailItem.evidence.summary : null
                }
                BlockChainItem {
                    objectName: "evidenceBlockchain"
                    Layout.fillWidth: true
                    model: detailItem.archive && detailItem.archive.blockChain
                           ? detailItem.archive.blockChain.transactions : null
                    bchain: explorer
                }
                DetailSeparator {}
                Bchain {
                    id: explorer
                    objectName: "evidenceExplorer"
                    visible: false
                    Layout.fillWidth: true
                    Layout.preferredHeight: 520
                    Layout.minimumHeight: 420
                }
                DetailSeparator { visible: explorer.visible }
                CustomImage {
                    objectName: "evidenceSnapshot"
                    title: qsTr("Evidence Snapshot:")
                    Layout.preferredWidth: implicitWidth
                    Layout.preferredHeight: 420
                    Layout.minimumHeight: 320
                    Layout.bottomMargin: 10
                    source: detailItem.evidence
                            ? "data:image/png;base64," + detailItem.evidence.imageBase64 : ""
                }
            }
        }
    }
}
