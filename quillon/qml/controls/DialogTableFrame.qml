import QtQuick
import QtQuick.Layouts

// The rounded frame of a dialog's table. Screens declare their header and
// rows inside it and read the metrics and row colours from it, so that every
// dialog table has the same inset, padding and alternating rows. Unframed, it
// is a bare column for compact inline rows.
Rectangle {
    id: frame

    property bool tableStyle: true
    readonly property int contentInset: tableStyle ? 8 : 0
    readonly property int cellPadding: 8
    readonly property int columnSpacing: 8
    readonly property int minimumHeaderHeight: 36
    readonly property color headerColor: Style.tableHeaderBackground
    readonly property color evenRowColor: "#0B1728"
    readonly property color oddRowColor: Style.inputBackgroundColor
    readonly property alias contentItem: column
    default property alias contentData: column.data

    implicitWidth: column.implicitWidth + 2 * contentInset
    implicitHeight: column.implicitHeight + 2 * contentInset
    radius: tableStyle ? 8 : 0
    color: tableStyle ? Style.inputBackgroundColor : "transparent"
    border.width: tableStyle ? 1 : 0
    border.color: Style.tableCellBorder

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: frame.contentInset
        spacing: frame.tableStyle ? 0 : 4
    }
}
