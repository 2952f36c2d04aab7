// The filter bar of the live panels: search, filters and buttons in one row, or in two
// columns when compact. The grid sits in an item of its own, not straight in the panel's
// column: Qt 6.4 loses a nested grid's change of columns when the panel is resized again
// before the next frame, and the grid then keeps the former layout.
import QtQuick
import QtQuick.Layouts

Item {
    id: bar

    property bool compact: false
    default property alias cells: grid.data

    GridLayout {
        id: grid
        anchors.fill: parent
        columns: bar.compact ? 2 : 6
        columnSpacing: 8
        rowSpacing: 8
    }
}
