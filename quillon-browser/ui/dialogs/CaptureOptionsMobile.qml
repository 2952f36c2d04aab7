// The capture menu of the mobile acquisition window, beside the mirrored device's screen.
TwoEntryCaptureMenu {
    screenshotText: qsTr("Screenshot")
    manualText: qsTr("Manual Region")
}
