pragma Singleton
import QtQuick

// The case manager's colours and text sizes, read by every document of the
// resource root as Style.<name>. Several colour names no longer describe their
// colours (the "red" and "green" entries are the accent yellow); screens rely on
// the names, so they stay.
QtObject {
    readonly property bool isMac: Qt.platform.os === "osx" || Qt.platform.os === "macos"

    property int controlPanelTextSize: 9
    readonly property int defaultTextPointSize: isMac ? 13 : 8
    readonly property int tabTextPointSize: isMac ? 13 : 8
    readonly property int controlTextPixelSize: isMac ? 14 : 12
    // -1 leaves the size unset: a control binding both selection sizes gets
    // exactly one of them.
    readonly property int selectionTextPointSize: isMac ? defaultTextPointSize : -1
    readonly property int selectionTextPixelSize: isMac ? -1 : 12
    readonly property int buttonTextPixelSize: isMac ? 13 : 12
    readonly property int settingsControlHeight: isMac ? 30 : 25

    property color redTextColor: "#F9C712"
    property color whiteTextColor: "#EAF2FF"
    property color childBackgroundColor: "#10233C"
    property color blackTextColor: "#EAF2FF"
    property color darkGreyTextColor: "#6F819D"
    property color lightGreyTextColor: "#7FA2D0"
    property color greenButtonColor: "#F9C712"
    property color greyButtonColor: "#14243A"
    property color tabBackgroundColor: "#102542"
    property color darkGreyBackgroundColor: "#14243A"
    property color tableCellBorder: "#315783"
    property color slectedTableCellText: "#F9C712"
    property color tableHeaderBackground: "#142A4B"
    property color panelBackgroundColor: "#10233C"
    property color panelBorderColor: "#42699A"
    property color hoverBackgroundColor: "#284A79"
    property color inputBackgroundColor: "#071426"
}
