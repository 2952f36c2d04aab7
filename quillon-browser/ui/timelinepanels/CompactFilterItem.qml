// The entry of a live panel filter's drop-down list: small, the chosen entry in bold.
import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T

ItemDelegate {
    id: entry

    required property var model
    required property int index
    // The templates' type: the themed combo derives from it, not from the styled ComboBox.
    property T.ComboBox combo: null
    property bool screenshotMode: false
    readonly property bool selected: combo !== null && combo.currentIndex === index

    ForensicPanelTheme {
        id: panelTheme
        screenshotMode: entry.screenshotMode
    }

    width: ListView.view ? ListView.view.width : implicitWidth
    height: 32
    padding: 0
    highlighted: combo !== null && combo.highlightedIndex === index
    hoverEnabled: combo !== null && combo.hoverEnabled
    text: combo !== null && combo.textRole ? entry.model[combo.textRole] : ""

    contentItem: Text {
        leftPadding: 18
        rightPadding: 10
        text: entry.text
        font.pixelSize: 11
        font.bold: entry.selected
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        color: !entry.selected && entry.highlighted ? panelTheme.primaryText
                                                     : panelTheme.secondaryText
    }

    background: Rectangle {
        color: entry.highlighted ? panelTheme.hoverSurface
                                 : entry.selected ? panelTheme.selectedSurface
                                                  : panelTheme.raisedSurface
    }
}
