import QtQuick
import QtQuick.Layouts

// The package and summary rows every details pane shows in the same order,
// each block closed by a separator; the receipts follow below.
ColumnLayout {
    id: packageRows

    property var archive: null
    property var summary: null
    property color textColour: "#D8E5F7"

    function hash(record) {
        return record && record.hashInfo ? record.hashInfo.sha2_256 : ""
    }

    spacing: 6

    DetailTable {
        objectName: "packageRows"
        textColour: packageRows.textColour
        Layout.fillWidth: true
        rows: [
            { label: qsTr("Package File Name:"),
              value: packageRows.archive ? packageRows.archive.fileName : "", name: "packageName" },
            { label: qsTr("SHA2_256 File Hash:"), value: packageRows.hash(packageRows.archive),
              name: "packageHash" }
        ]
    }
    DetailSeparator {}
    DetailTable {
        objectName: "summaryRows"
        textColour: packageRows.textColour
        Layout.fillWidth: true
        rows: [
            { label: qsTr("Summary File Name:"),
              value: packageRows.summary ? packageRows.summary.fileName : "", name: "summaryName" },
            { label: qsTr("SHA2_256 File Hash:"), value: packageRows.hash(packageRows.summary),
              name: "summaryHash" }
        ]
    }
    DetailSeparator {}
}
