// A filter chooser of the review tabs: the themed combo over "label" and "value" entries,
// each drawn small with the chosen entry in bold.
import QtQuick
import QtQuick.Layouts

QuillonCombo {
    id: filterCombo

    Layout.fillWidth: true
    Layout.minimumWidth: 125
    Layout.preferredWidth: 180
    Layout.preferredHeight: 42
    textRole: "label"
    valueRole: "value"
    delegate: CompactFilterItem {
        combo: filterCombo
    }
}
