import QtQuick
import QtQuick.Controls
import "." as QuillonUi

// The chooser of the zone in which the case manager shows times. Entry names
// carry offsets of the moment, and the setting may change from elsewhere, so
// the list is reloaded whenever it is shown or opened, and every minute.
QuillonUi.ComboBox {
    id: control

    // Offers displayTimeZones() and displayTimeZone with its change signal.
    property var settings: null
    property bool ready: false

    signal selectionApplied()

    function synchronizeSelection() {
        currentIndex = -1
        if (!settings)
            return
        const zone = settings.displayTimeZone
        for (let index = 0; index < model.length; ++index) {
            const entry = model[index]
            if (entry.id === zone || (entry.aliases || []).indexOf(zone) >= 0) {
                currentIndex = index
                return
            }
        }
    }

    function refresh() {
        model = settings ? settings.displayTimeZones() : []
        synchronizeSelection()
    }

    editable: false
    textRole: "name"
    model: []
    hoverEnabled: true

    Component.onCompleted: {
        ready = true
        refresh()
    }
    onSettingsChanged: if (ready) refresh()
    onVisibleChanged: if (ready && visible) refresh()

    onActivated: index => {
        if (!settings || index < 0 || index >= model.length)
            return
        settings.displayTimeZone = model[index].id
        selectionApplied()
    }

    // An open list keeps still under the pointer.
    Timer {
        objectName: "timeZoneRefreshTimer"
        interval: 60000
        repeat: true
        running: control.visible && !control.popup.visible
        onTriggered: control.refresh()
    }

    Connections {
        target: control.popup
        function onAboutToShow() { control.refresh() }
    }

    // The base control counts rows of 34 pixels, which lays out the rows;
    // wrapped names are taller, and a short list should still show whole.
    Binding {
        target: control.popup
        property: "height"
        value: Math.min(Math.max(control.popup.contentItem.contentHeight, control.count * 34)
                        + 2, 240)
    }

    // A value no entry stands for gets one in a list loaded for it.
    Connections {
        target: control.settings
        ignoreUnknownSignals: true
        function onDisplayTimeZoneChanged() {
            control.synchronizeSelection()
            if (control.currentIndex < 0)
                control.refresh()
        }
    }

    // The closed field may cut a long name off.
    QuillonUi.RRToolTip {
        objectName: "timeZoneToolTip"
        anchorItem: control
        delay: 700
        textFormat: Text.PlainText
        text: control.displayText
        visible: control.hovered && !control.popup.visible
    }

    delegate: ItemDelegate {
        id: option

        objectName: "timeZoneOption"
        width: ListView.view ? ListView.view.width : control.width
        height: Math.max(34, contentItem.implicitHeight + 12)
        leftPadding: 12
        rightPadding: 12
        topPadding: 6
        bottomPadding: 6
        highlighted: control.highlightedIndex === index

        contentItem: Text {
            text: modelData.name
            textFormat: Text.PlainText
            color: option.highlighted ? "#F9C712" : "#D8E5F7"
            font.pixelSize: Style.controlTextPixelSize
            font.bold: option.highlighted
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        }

        topInset: highlighted ? 2 : 0
        bottomInset: highlighted ? 2 : 0
        leftInset: highlighted ? 2 : 0
        rightInset: highlighted ? 2 : 0

        background: Rectangle {
            radius: option.highlighted ? 6 : 0
            color: option.highlighted ? "#284A79" : "transparent"
            border.width: option.highlighted ? 1 : 0
            border.color: "#F9C712"
        }
    }
}
