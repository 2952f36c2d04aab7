import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import QtQuick.Controls.impl

// The case manager's icon button, worked with the mouse alone: the panel
// layout puts the icon above a centred label, the details layout (toolbars,
// small actions) the icon beside an optional label. A click clears the hover
// look and the tool tip until the pointer leaves and enters again.
Item {
    id: item

    property int size: 32
    property real fontPointSize: Style.controlPanelTextSize
    property string buttonText: ""
    property bool containsMouse: false
    property string toolTipText: ""
    // Screens assign it; the look does not depend on it.
    property bool colored: enabled
    property bool isDetails: false
    property bool isActive: false
    property bool isPressed: false
    property bool isHover: false
    property string normalColor: !enabled ? "#6F819D" : (isActive ? "#F9C712" : "#D8E5F7")
    property string textColor: {
        if (!enabled)
            return "#7B8EA8"
        return containsMouse || isActive ? "#F9C712" : "#D8E5F7"
    }
    // Follows the control down to 18 pixels, and beside a label never above 24.
    property real detailIconSize: buttonText === ""
        ? Math.min(size, Math.max(18, height - 12), Math.max(18, width - 12))
        : Math.min(size, Math.max(18, height - 14), 24)
    property real detailFontPointSize: Math.max(fontPointSize, 8)
    property string visualImageSource: ""

    signal clicked(var anObject)
    signal mouseEnter()

    QtObject {
        id: look
        readonly property bool labelled: item.buttonText !== ""
        readonly property string iconTint: {
            if (!item.enabled)
                return "#6F819D"
            return item.isPressed || item.isHover || item.isActive ? "#F9C712" : item.normalColor
        }
        readonly property string iconSource: item.visualImageSource + ".svg"
    }

    Rectangle {
        anchors.centerIn: parent
        width: Math.max(0, !item.isDetails ? item.width - 10
                          : look.labelled ? item.width - 4
                          : Math.min(item.width, item.height) - 4)
        height: Math.max(0, !item.isDetails ? item.height - 10
                           : look.labelled ? item.height - 4
                           : Math.min(item.width, item.height) - 4)
        radius: 8
        color: item.containsMouse ? "#284A79" : (item.isActive ? "#142A4B" : "transparent")
        border.width: item.containsMouse || item.isActive ? 1 : 0
        border.color: item.containsMouse ? "#F9C712" : "#355D93"
        opacity: item.enabled ? 1.0 : 0.72
    }

    ColumnLayout {
        visible: !item.isDetails
        anchors.fill: parent
        anchors.margins: 9
        spacing: 3

        ColorImage {
            id: sideImage
            objectName: "sideImage"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: item.size
            Layout.preferredHeight: item.size
            sourceSize: Qt.size(item.size, item.size)
            source: look.iconSource
            color: look.iconTint
        }

        QuillonText {
            objectName: "panelLabel"
            Layout.fillWidth: true
            Layout.fillHeight: true
            text: item.buttonText
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.pointSize: item.fontPointSize
            font.weight: Font.Normal
            wrapMode: Text.WordWrap
            elide: Text.ElideNone
            color: item.textColor
        }
    }

    RowLayout {
        visible: item.isDetails
        anchors.fill: parent
        anchors.margins: look.labelled ? 5 : 6
        spacing: look.labelled ? 7 : 0

        // The icon's cell: a layout would put an icon larger than the room
        // left inside the margins at the cell's top left, off the background.
        Item {
            Layout.fillWidth: !look.labelled
            Layout.fillHeight: true
            Layout.preferredWidth: item.detailIconSize

            ColorImage {
                id: detailImage
                objectName: "detailImage"
                anchors.centerIn: parent
                width: item.detailIconSize
                height: item.detailIconSize
                sourceSize: Qt.size(Math.trunc(item.detailIconSize),
                                    Math.trunc(item.detailIconSize))
                source: look.iconSource
                color: look.iconTint
            }
        }

        QuillonText {
            objectName: "detailLabel"
            visible: look.labelled
            Layout.fillWidth: true
            Layout.fillHeight: true
            text: item.buttonText
            horizontalAlignment: Text.AlignLeft
            verticalAlignment: Text.AlignVCenter
            font.pointSize: item.detailFontPointSize
            font.weight: Font.Normal
            wrapMode: Text.WordWrap
            elide: Text.ElideNone
            color: item.textColor
        }
    }

    RRToolTip {
        text: item.toolTipText
        below: true
        visible: item.enabled && item.toolTipText !== "" && item.containsMouse
    }

    MouseArea {
        id: mouseArea
        anchors.fill: parent
        enabled: item.enabled
        hoverEnabled: true

        onContainsMouseChanged: {
            item.containsMouse = containsMouse
            item.isHover = containsMouse
            if (containsMouse)
                item.mouseEnter()
        }
        onPressedChanged: item.isPressed = pressed
        onClicked: {
            item.isHover = false
            item.containsMouse = false
            item.clicked(item)
        }
        // Connected, so the second press of a double click makes no click.
        onDoubleClicked: {}
    }
}
