// The two-entry capture menu of the mail and mobile acquisition windows: a screenshot and a
// manual region beside the capture button. The keep zone reaches far to the left, over the
// button that opened it. Each window's menu gives the labels in its own translation context.
import QtQuick
import QtQuick.Controls.impl
import QtQuick.Layouts

DropDownMenu {
    id: menu

    property int rowHeight: 52
    property int menuWidth: 220
    property int panelRadius: 6
    property string imageScreenshotPath: "qrc:/svg/snapshot"
    property string imageManualScreenshotPath: "qrc:/svg/snapshot_rect"
    property string screenshotText
    property string manualText
    readonly property int menuHeight: rowHeight * 2
    readonly property int menuY: Math.max(8, Math.min(centerY - rowHeight,
                                                      height - menuHeight - 8))

    signal screenshot()
    signal manualScreenshot()

    function keepsOpenAt(x, y) {
        return x >= centerX - 110 && x <= centerX + menuWidth + 24
               && y >= menuY - 24 && y <= menuY + menuHeight + 24
    }

    // A row's highlight is one panel radius taller than the row, attached to the panel's
    // outer edge, so that the row's clipping leaves it rounded only at the panel's corners.
    component CaptureRow: Item {
        id: row

        property string label
        property string iconSource
        property string chosen
        property bool atTop: true
        // A mouse area in a disabled item keeps reporting the pointer it last saw.
        readonly property bool hovered: row.enabled && area.containsMouse
        readonly property color tint: hovered ? menu.activeColour : menu.restingColour

        width: menu.panel.width
        height: menu.rowHeight
        clip: true

        Rectangle {
            objectName: "captureRowHighlight"
            width: row.width
            height: menu.rowHeight + menu.panelRadius
            y: row.atTop ? 0 : row.height - height
            radius: menu.panelRadius
            antialiasing: true
            color: menu.rowHoverFill
            visible: row.hovered
        }

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            spacing: 16

            ColorImage {
                Layout.preferredWidth: 32
                Layout.preferredHeight: 32
                Layout.alignment: Qt.AlignVCenter
                source: row.iconSource
                sourceSize: Qt.size(32, 32)
                fillMode: Image.PreserveAspectFit
                color: row.tint
            }

            QuillonText {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                text: row.label
                font.pointSize: 11
                color: row.tint
            }
        }

        MouseArea {
            id: area
            anchors.fill: parent
            hoverEnabled: true
            onClicked: menu.choose(row.chosen)
        }
    }

    panel.x: centerX
    panel.y: menuY
    panel.width: menuWidth
    panel.height: menuHeight
    panel.radius: panelRadius
    panel.antialiasing: true
    panel.clip: true

    Column {
        CaptureRow {
            objectName: "screenshotRow"
            label: menu.screenshotText
            iconSource: menu.imageScreenshotPath
            chosen: "screenshot"
        }
        CaptureRow {
            objectName: "manualRow"
            atTop: false
            label: menu.manualText
            iconSource: menu.imageManualScreenshotPath
            chosen: "manualScreenshot"
        }
    }
}
