// The status line of the live panels: the recorder's error in the error colours while there is
// one, else the last action's message; cut in the middle, the whole text as tool tip.
import QtQuick

Rectangle {
    id: footer

    property string errorText: ""
    property string messageText: ""
    property bool screenshotMode: false
    readonly property bool showsError: errorText.length > 0
    readonly property string shownText: showsError ? errorText : messageText

    ForensicPanelTheme {
        id: panelTheme
        screenshotMode: footer.screenshotMode
    }

    visible: shownText.length > 0
    implicitHeight: visible ? 34 : 0
    radius: 7
    color: showsError ? panelTheme.errorBackground : panelTheme.translucentSurface
    border.width: 1
    border.color: showsError ? panelTheme.errorBorder : panelTheme.divider

    Text {
        id: footerText
        objectName: "footerText"
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        text: footer.shownText
        textFormat: Text.PlainText
        color: footer.showsError ? panelTheme.errorTextBright : panelTheme.faintText
        font.pixelSize: 10
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideMiddle

        HoverHandler {
            id: hover
        }

        RRToolTip {
            text: footer.shownText
            textFormat: Text.PlainText
            screenshotMode: footer.screenshotMode
            visible: hover.hovered && footerText.truncated
        }
    }
}
