// The capture menu of the mail acquisition window.
TwoEntryCaptureMenu {
    screenshotText: qsTr("Screenshot")
    manualText: qsTr("Manual Region")
}
