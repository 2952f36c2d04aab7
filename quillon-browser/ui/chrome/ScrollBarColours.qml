// The colours of the browser's three scroll bars: grey while a window is captured as evidence,
// yellow while held, lighter under the pointer. Capture wins over held, held over hover.
import QtQuick

QtObject {
    property bool screenshot: false
    property bool held: false
    property bool hovered: false

    readonly property color trackFill: screenshot ? "white" : "#071426"
    readonly property color trackBorder: screenshot ? "black" : "#315783"
    readonly property color thumbFill: screenshot ? "#9A9A9A"
                                                  : held ? "#F9C712"
                                                         : hovered ? "#7FA2D0" : "#4F6F9A"
    readonly property color thumbBorder: screenshot ? "#6D6D6D"
                                                    : held ? "#FFE066"
                                                           : hovered ? "#9CB9DE" : "#315783"
}
