import QtQuick
import QtQuick.Layouts

// Labels in one column, values beside them: each row a map of `label`,
// `value`, `shown` and, for finding it, `name`. Values are shown as plain
// text, as they come from cases that may have been imported.
RowLayout {
    id: table

    property var rows: []
    property color textColour: "#D8E5F7"

    spacing: 10

    ColumnLayout {
        Layout.alignment: Qt.AlignTop
        spacing: 4
        Repeater {
            model: table.rows
            delegate: QuillonText {
                required property var modelData
                objectName: modelData.name ? modelData.name + "Label" : "detailLabel"
                visible: modelData.shown !== false
                font.bold: true
                color: table.textColour
                elide: Text.ElideNone
                textFormat: Text.PlainText
                text: modelData.label
            }
        }
    }
    ColumnLayout {
        Layout.alignment: Qt.AlignTop
        Layout.fillWidth: true
        spacing: 4
        Repeater {
            model: table.rows
            delegate: QuillonText {
                required property var modelData
                objectName: modelData.name ? modelData.name + "Value" : "detailValue"
                visible: modelData.shown !== false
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
