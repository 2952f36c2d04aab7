import QtQuick
import QtQuick.Layouts

// Labels in one column, values beside them: each row a map of `label`,
// `value`, `shown` and, for finding it, `name`. Values are shown as plain
// text, as they come from cases that may have been imported. One grid, labels
// down its first column and values down its second, so that each label stays
// on its value's line: two columns laid out apart drew the package rows'
// labels of a just packaged acquisition on one another.
ColumnLayout {
    id: table

    property var rows: []
    property color textColour: "#D8E5F7"

    spacing: 0

    GridLayout {
        Layout.fillWidth: true
        flow: GridLayout.TopToBottom
        // The rows shown: hidden items take no cell.
        rows: Math.max(1, table.rows.filter(row => row.shown !== false).length)
        columnSpacing: 10
        rowSpacing: 4

        Repeater {
            model: table.rows
            delegate: QuillonText {
                required property var modelData
                objectName: modelData.name ? modelData.name + "Label" : "detailLabel"
                visible: modelData.shown !== false
                Layout.alignment: Qt.AlignTop
                font.bold: true
                color: table.textColour
                elide: Text.ElideNone
                textFormat: Text.PlainText
                text: modelData.label
            }
        }
        Repeater {
            model: table.rows
            delegate: QuillonText {
                required property var modelData
                objectName: modelData.name ? modelData.name + "Value" : "detailValue"
                visible: modelData.shown !== false
                Layout.alignment: Qt.AlignTop
                Layout.fillWidth: true
                color: table.textColour
                elide: Text.ElideNone
                textFormat: Text.PlainText
                text: modelData.value === undefined || modelData.value === null
                      ? "" : String(modelData.value)
            }
        }
    }
}
