import QtQml
import QtQuick
import QtQuick.Templates as T
import Sablonet.Ui 1.0

// The text push button of the case manager's dialogs and forms, standard or
// primary. A click often opens a modal popup before the button sees the
// pointer leave; the hover guard keeps it from looking hovered once that popup
// closes, until the pointer has really left the button.
T.Button {
    id: button

    // Screens assign these; the button's look does not depend on them.
    property var backgroundColor: Style.greyButtonColor
    property var borderColor: Style.tableCellBorder
    property bool primary: false
    property int textPixelSize: Style.isMac ? Style.buttonTextPixelSize : 0
    readonly property bool visualHovered: enabled && visible && cursorHover.hovered
                                          && !hoverGuard.suppressed

    hoverEnabled: true
    implicitWidth: 100
    implicitHeight: 32
    opacity: enabled ? 1 : 0.55

    background: Rectangle {
        radius: 8
        border.width: 1
        border.color: button.primary ? "#FFE066"
                                     : (button.visualHovered ? "#4A90E2" : "#355D93")
        color: {
            if (button.primary)
                return button.down ? "#D9AD0F" : (button.visualHovered ? "#FFE066" : "#F9C712")
            return button.down ? "#1B2D48" : (button.visualHovered ? "#284A79" : "#14243A")
        }
    }

    ButtonHoverGuard {
        id: hoverGuard
        objectName: "buttonHoverGuard"
        target: button
        hovered: cursorHover.hovered
    }

    Connections {
        target: button
        function onPressed() { hoverGuard.suppress() }
        function onClicked() { hoverGuard.suppress() }
        function onVisibleChanged() { if (!button.visible) hoverGuard.suppress() }
    }
    // Connections owns an enabled property of its own, so it cannot take the
    // button's enabledChanged.
    onEnabledChanged: if (!enabled) hoverGuard.suppress()

    contentItem: Text {
        text: button.text
        color: button.primary ? "#071426" : "#D8E5F7"
        font.family: button.font.family
        font.bold: true
        font.pixelSize: button.textPixelSize > 0 ? button.textPixelSize
                                                 : (button.font.pixelSize > 0
                                                    ? button.font.pixelSize : 12)
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    HoverHandler {
        id: cursorHover
        cursorShape: button.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
    }
}
