// The panel every small modal dialog of the browser is drawn in: centred over the window's
// overlay, a bold heading above the dialog's own rows. One dark palette: the window being
// captured as evidence does not recolour it. A panel without a title has no heading row.
import QtQuick
import QtQuick.Controls

Popup {
    id: panel

    property alias title: heading.text
    // The overlay's width less 80, at most this. The popup's spacing spaces the rows.
    property int maximumWidth: 460
    default property alias rowItems: rows.data

    parent: Overlay.overlay
    width: parent ? Math.min(parent.width - 80, maximumWidth) : maximumWidth
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    padding: 18
    bottomPadding: 22
    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose

    background: Rectangle {
        radius: 14
        border.width: 1
        border.color: "#42699A"
        gradient: Gradient {
            GradientStop { position: 0; color: "#243A5C" }
            GradientStop { position: 1; color: "#071426" }
        }
    }

    contentItem: Column {
        id: rows
        spacing: panel.spacing

        Text {
            id: heading
            width: parent.width
            visible: text !== ""
            font.pixelSize: 16
            font.bold: true
            color: "#EAF2FF"
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        }
    }
}
