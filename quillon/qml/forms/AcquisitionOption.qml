import QtQuick
import QtQuick.Layouts
import "." as QuillonUi

// One switch of an acquisition form's options box, tied to the
// acquisition property named by field: it shows the property (bound, or taken
// once when built) and writes its state back at every change, or only on the
// investigator's click. Its tool tip shows while the pointer is over the
// enabled switch, or over the disabled one too where the reason matters.
Item {
    id: row

    property var acquisition: null
    property string field: ""
    property bool bound: true
    property bool writesOnClickOnly: false
    // Shown unticked while disabled (and that state written back).
    property bool untickedWhileDisabled: false
    property string toolTipText: ""
    property bool toolTipWhenDisabled: false
    property alias toolTipDelay: toolTip.delay
    property alias text: check.text
    property alias checked: check.checked
    property alias switchEnabled: check.enabled

    signal clicked()

    Layout.fillWidth: true
    implicitWidth: check.implicitWidth
    implicitHeight: 26

    function write() {
        if (acquisition && field !== "" && acquisition[field] !== check.checked)
            acquisition[field] = check.checked
    }

    QuillonUi.CheckBox {
        id: check

        objectName: row.objectName + "Box"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        onCheckedChanged: if (!row.writesOnClickOnly) row.write()
        // The write unticks the property too, and it stays so once enabled.
        onEnabledChanged: if (!enabled && row.untickedWhileDisabled) checked = false
        onClicked: {
            if (row.writesOnClickOnly)
                row.write()
            row.clicked()
        }
    }

    Binding {
        target: check
        property: "checked"
        when: row.bound && row.acquisition !== null && row.field !== ""
        value: row.acquisition !== null && row.field !== "" && !!row.acquisition[row.field]
        restoreMode: Binding.RestoreNone
    }

    Component.onCompleted: {
        if (!bound && acquisition && field !== "")
            check.checked = !!acquisition[field]
    }

    // On the row, which stays enabled: a disabled switch sees no hover.
    HoverHandler {
        id: hover
    }

    QuillonUi.RRToolTip {
        id: toolTip

        objectName: row.objectName + "ToolTip"
        anchorItem: check
        below: true
        text: row.toolTipText
        visible: row.toolTipText !== "" && hover.hovered
                 && (check.enabled || row.toolTipWhenDisabled)
    }
}
