import QtQuick
import QtQuick.Layouts
import Quillon.Acquisition 1.0
import "." as QuillonUi

// The popup in which the investigator prepares a live Android acquisition
// or, created with screenCaptureMode, the recording of a screen, a region of
// one or an application window. It starts nothing itself: it emits onOk and
// the opener hands getAcquisition() to the controller. The mobile form then
// closes; the screen form waits for the controller's start-up outcome, so
// that a refusal can be shown and the choice made again.
QuillonUi.AcquisitionPopup {
    id: form

    property bool screenCaptureMode: false
    property var captureSources: []
    property rect captureRegion: Qt.rect(0, 0, 0, 0)
    property bool screenStartPending: false
    readonly property int labelWidth: 132
    readonly property int fieldHeight: 32
    readonly property int fieldWidth: screenCaptureMode ? Math.min(360, width - 548) : 360
    readonly property bool windowMode: screenCaptureMode && captureMode.currentIndex === 2
    readonly property bool sourceSelected: deviceCombo.currentIndex >= 0
                                           && deviceCombo.currentIndex < deviceCombo.count
    readonly property var deviceManager: controller ? controller.deviceManager : null

    component FieldLabel: QuillonUi.FormFieldLabel {
        labelWidth: form.labelWidth
        fieldHeight: form.fieldHeight
    }

    function getAcquisition() {
        return acquisition
    }

    function refreshCaptureSources() {
        captureRegion = Qt.rect(0, 0, 0, 0)
        captureSources = controller ? controller.screenCaptureSources(captureMode.currentIndex === 2)
                                    : []
        deviceCombo.currentIndex = captureMode.currentIndex === 2 || captureSources.length === 0
                ? -1 : 0
    }

    function screenStartFailed(message) {
        screenStartPending = false
        quillonWindow.showMessage(qsTr("ACQUISITION COULD NOT START"), message)
    }

    function refresh() {
        if (screenCaptureMode)
            refreshCaptureSources()
        else if (deviceManager)
            deviceManager.getDevices()
    }

    function start() {
        if (screenCaptureMode)
            startScreen()
        else
            startMobile()
    }

    // The list shown may be older than the manager's: a refresh drops the
    // devices at once and lists them anew only when adb answers.
    function selectedDevice() {
        const devices = deviceManager ? deviceManager.devices : []
        const index = deviceCombo.currentIndex
        if (index < 0 || index >= devices.length || devices[index].name !== deviceCombo.currentText)
            return null
        return devices[index]
    }

    function startMobile() {
        const device = selectedDevice()
        if (deviceCombo.currentText === "" || !device) {
            quillonWindow.showMessage(qsTr("ATTENTION"), qsTr("Please select device!"))
            return
        }
        acquisition.device = device.name
        deviceManager.device = device
        form.onOk()
        form.close()
    }

    function startScreen() {
        if (screenStartPending || !controller)
            return
        if (!controller.configureScreenCapture(acquisition, captureMode.currentIndex,
                                               captureSources[deviceCombo.currentIndex],
                                               captureRegion)) {
            screenStartFailed(qsTr("The selected window is unavailable. Select another application."))
            return
        }
        // Before onOk: a start refused at once reports while onOk runs.
        screenStartPending = true
        form.onOk()
    }

    function selectRegion() {
        const component = Qt.createComponent("qrc:/ScreenRegionSelector.qml")
        if (component.status !== Component.Ready) {
            console.warn("Failed to load ScreenRegionSelector.qml:", component.errorString())
            return
        }
        const source = captureSources[deviceCombo.currentIndex]
        const selector = component.createObject(form, {screenIndex: source.screenIndex})
        if (!selector)
            return
        selector.selected.connect(function (region) {
            form.captureRegion = region
            selector.destroy()
        })
        selector.cancelled.connect(function () { selector.destroy() })
        selector.showForSelection()
    }

    objectName: screenCaptureMode ? "screenAcquisitionForm" : "mobileAcquisitionForm"
    width: parent ? Math.min(900, parent.width - (screenCaptureMode ? 32 : 128)) : 900
    height: screenCaptureMode ? 470 : 420

    Acquisition {
        id: acquisition

        type: form.screenCaptureMode ? 3 : 1
    }

    Component.onCompleted: if (screenCaptureMode) refreshCaptureSources()

    Connections {
        target: form.screenCaptureMode ? controller : null

        function onScreenAcquisitionStartupFinished(startedAcquisition, started, message) {
            if (!form.screenStartPending || startedAcquisition !== acquisition)
                return
            form.screenStartPending = false
            if (started)
                form.close()
            else
                form.screenStartFailed(message)
        }
    }

    // The first device of every list that arrives is the one chosen.
    Connections {
        target: form.screenCaptureMode ? null : form.deviceManager

        function onDevicesChanged() {
            deviceCombo.currentIndex = form.deviceManager.devices.length > 0 ? 0 : -1
        }
    }

    contentItem: ColumnLayout {
        spacing: 4

        QuillonUi.QuillonText {
            Layout.bottomMargin: 8
            text: form.screenCaptureMode ? qsTr("NEW SCREEN ACQUISITION")
                                         : qsTr("NEW ANDROID MOBILE LIVE ACQUISITION (BETA)")
            font.pointSize: 20
            font.bold: true
            color: "#EAF2FF"
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.alignment: Qt.AlignTop
            spacing: 16

            ColumnLayout {
                Layout.alignment: Qt.AlignTop
                Layout.preferredWidth: form.labelWidth + form.fieldWidth + 52
                Layout.maximumWidth: form.labelWidth + form.fieldWidth + 52
                spacing: 4

                QuillonUi.AcquisitionFormIdentity {
                    Layout.fillWidth: true
                    spacing: 4
                    acquisition: acquisition
                    idLabel: qsTr("Acquisiton ID")
                    idPlaceholder: qsTr("type in Acquisiton ID")
                    namePrefix: "screen"
                    nameSuffix: "Field"
                    labelWidth: form.labelWidth
                    fieldWidth: form.fieldWidth
                    fieldHeight: form.fieldHeight
                    rowHeight: form.fieldHeight + 4
                }

                RowLayout {
                    visible: form.screenCaptureMode
                    Layout.preferredHeight: form.fieldHeight + 4
                    spacing: 0
                    FieldLabel {
                        objectName: "screenCaptureModeLabel"
                        text: qsTr("Record")
                    }
                    QuillonUi.ComboBox {
                        id: captureMode

                        objectName: "screenCaptureMode"
                        Layout.fillWidth: true
                        Layout.minimumWidth: 100
                        Layout.maximumWidth: form.fieldWidth
                        Layout.preferredHeight: form.fieldHeight
                        enabled: !form.screenStartPending
                        model: [qsTr("Entire screen"), qsTr("Screen region"), qsTr("Application window")]
                        currentIndex: 0
                        contentItem: QuillonUi.FormComboText { box: captureMode }
                        delegate: QuillonUi.FormListOption {
                            box: captureMode
                            rowIndex: index
                            optionText: modelData
                        }
                        onActivated: form.refreshCaptureSources()
                    }
                    QuillonUi.QuillonButton {
                        objectName: "screenSelectRegionButton"
                        visible: captureMode.currentIndex === 1
                        Layout.preferredWidth: 120
                        Layout.preferredHeight: 32
                        Layout.leftMargin: 8
                        enabled: form.sourceSelected && !form.screenStartPending
                        text: form.captureRegion.width > 0 ? qsTr("Change region")
                                                           : qsTr("Select region")
                        onClicked: form.selectRegion()
                    }
                }

                RowLayout {
                    Layout.preferredHeight: form.fieldHeight + 4
                    spacing: 0
                    FieldLabel {
                        objectName: "screenCaptureSourceLabel"
                        text: form.screenCaptureMode ? qsTr("Capture source")
                                                     : qsTr("Compatible mobile device")
                        wrapMode: Text.WordWrap
                    }
                    QuillonUi.ComboBox {
                        id: deviceCombo

                        objectName: form.screenCaptureMode ? "screenCaptureSource" : "mobileDeviceCombo"
                        Layout.preferredWidth: form.fieldWidth - 36
                        Layout.preferredHeight: form.fieldHeight
                        enabled: !form.screenStartPending
                        model: form.screenCaptureMode ? form.captureSources
                             : form.deviceManager ? form.deviceManager.devices : []
                        textRole: form.windowMode ? "displayName" : "name"
                        currentIndex: 0
                        contentItem: QuillonUi.FormComboText { box: deviceCombo }
                        delegate: QuillonUi.FormListOption {
                            objectName: "screenCaptureSourceOption" + index
                            box: deviceCombo
                            rowIndex: index
                            optionText: modelData[deviceCombo.textRole] !== undefined
                                        ? String(modelData[deviceCombo.textRole]) : ""
                            showsToolTip: form.windowMode
                            toolTipWhenHighlighted: true
                            toolTipName: "screenCaptureSourceOptionToolTip" + index
                        }
                        onCurrentIndexChanged: form.captureRegion = Qt.rect(0, 0, 0, 0)

                        HoverHandler {
                            id: sourceHover
                        }

                        QuillonUi.RRToolTip {
                            objectName: "screenCaptureSourceToolTip"
                            below: true
                            text: deviceCombo.displayText
                            textFormat: Text.PlainText
                            visible: form.windowMode && form.sourceSelected && sourceHover.hovered
                        }
                    }
                    QuillonUi.CustomButton {
                        objectName: "screenCaptureRefresh"
                        Layout.preferredWidth: 32
                        Layout.preferredHeight: 32
                        Layout.leftMargin: 4
                        isDetails: true
                        size: 18
                        enabled: !form.screenStartPending
                        toolTipText: qsTr("Refresh")
                        visualImageSource: form.screenCaptureMode ? "qrc:/svg/refresh"
                                                                  : "qrc:/svg/phone-refresh"
                        onClicked: form.refresh()
                    }
                }
            }

            QuillonUi.CaptureOptionsBox {
                Layout.preferredWidth: 300
                Layout.minimumWidth: 300
                Layout.maximumWidth: 300
                acquisition: acquisition
                videoRecordingFixed: form.screenCaptureMode

                Text {
                    objectName: "mobileInstructions"
                    visible: !form.screenCaptureMode
                    Layout.fillWidth: true
                    Layout.topMargin: 4
                    wrapMode: Text.WordWrap
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    color: "#D8E5F7"
                    text: qsTr("Quick Steps to Connect Android to PC via USB:\n1. Enable Developer Mode:\n\u2022 Go to Settings \u2192 About Phone \u2192 Build Number \u2192 Tap 7 times.\n\u2022 Enter password if prompted.\n2. Enable USB Debugging:\n\u2022 Go back to Settings \u2192 System \u2192 Developer Options \u2192 Toggle USB Debugging on.\n3. Connect Phone to PC:\n\u2022 Use a USB cable.\n\u2022 Tap Allow on your phone\u2019s USB debugging prompt.")
                }
            }

            Item { Layout.fillWidth: true }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 36
            Layout.maximumHeight: 36
            spacing: 12

            Item { Layout.fillWidth: true }

            QuillonUi.QuillonButton {
                objectName: "screenCancelButton"
                Layout.preferredWidth: 180
                Layout.preferredHeight: 32
                enabled: !form.screenStartPending
                text: qsTr("CANCEL")
                onClicked: form.close()
            }

            // A disabled button sees no hover: the wrapper explains it.
            Item {
                Layout.preferredWidth: 220
                Layout.preferredHeight: 32

                QuillonUi.QuillonButton {
                    id: startAcq

                    objectName: "startAcquisitionButton"
                    anchors.fill: parent
                    primary: true
                    text: qsTr("START NEW ACQUISITION")
                    enabled: !form.screenCaptureMode
                             || (!form.screenStartPending && form.sourceSelected
                                 && (captureMode.currentIndex !== 1 || form.captureRegion.width > 0))
                    onClicked: form.start()
                }

                HoverHandler {
                    id: startHover
                }

                QuillonUi.RRToolTip {
                    objectName: "screenCaptureStartToolTip"
                    anchorItem: startAcq
                    below: true
                    text: captureMode.currentIndex === 1
                          ? qsTr("Select the screen region to record before starting the acquisition.")
                          : qsTr("Select the application window to record before starting the acquisition.")
                    visible: form.screenCaptureMode && !startAcq.enabled && !form.screenStartPending
                             && startHover.hovered && captureMode.currentIndex !== 0
                }
            }

            Item { Layout.fillWidth: true }
        }
    }
}
