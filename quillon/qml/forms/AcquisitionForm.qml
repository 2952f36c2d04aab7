import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillon.Acquisition 1.0
import "." as QuillonUi

// The popup in which the investigator prepares a web acquisition: name,
// description, user agent, route, content language, DNS over HTTPS and the
// capture options. It starts nothing itself: once the warnings that apply are
// confirmed it emits onOk and closes, and the opener takes getAcquisition().
// Every change goes straight into the acquisition (the user agent into the
// settings), so the acquisition always mirrors the form.
QuillonUi.AcquisitionPopup {
    id: form

    // Set by the opener before open(); openers pass the text "true".
    property bool isBatch: false
    property int labelWidth: 150
    property int formGap: 4
    property int fieldHeight: 32
    property int fieldWidth: 360
    property int proxyFieldWidth: 240
    property int optionRowHeight: 26

    component FieldLabel: QuillonUi.FormFieldLabel {
        labelWidth: form.labelWidth
        fieldHeight: form.fieldHeight
    }

    function getAcquisition() {
        return acquisition
    }

    function hasDifferentMonitorScaling() {
        const screens = Qt.application.screens
        if (screens.length < 2)
            return false
        const rounded = screen => Math.round(screen.devicePixelRatio * 100) / 100
        const first = rounded(screens[0])
        for (let i = 1; i < screens.length; ++i) {
            if (Math.abs(rounded(screens[i]) - first) > 0.01)
                return true
        }
        return false
    }

    // The answer comes later, from the dialog's signals; the form stays open
    // beneath it.
    function askConfirmation(title, message, height, width, callback) {
        const component = Qt.createComponent("qrc:/Confirmation2.qml")
        if (component.status !== Component.Ready) {
            console.warn("Failed to load Confirmation2.qml:", component.errorString())
            callback(false)
            return
        }
        const dialog = component.createObject(form.parent, {
            objectName: "acquisitionFormConfirmation",
            height: height,
            width: width,
            textAlign: Text.AlignJustify,
            confirmationTitle: title,
            confirmationText: message
        })
        if (!dialog) {
            callback(false)
            return
        }
        let accepted = false
        dialog.ok.connect(function () {
            accepted = true
            dialog.close()
        })
        dialog.closed.connect(function () {
            dialog.destroy()
            callback(accepted)
        })
        dialog.open()
    }

    function startAcquisitionFlow() {
        route.writeRoute()
        if (acquisition.doNetworkTraffic) {
            askConfirmation(qsTr("ATTENTION"), networkMessage(), 340, 700, function (yes) {
                if (yes)
                    confirmVideo()
            })
        } else {
            confirmVideo()
        }
    }

    function confirmVideo() {
        if (acquisition.doVideoRecording && hasDifferentMonitorScaling()) {
            askConfirmation(qsTr("ATTENTION"), videoMessage(), 150, 380, function (yes) {
                if (yes)
                    proceedAcquisition()
            })
        } else {
            proceedAcquisition()
        }
    }

    function proceedAcquisition() {
        if (isBatch)
            acquisition.name = "[bulk] " + acquisition.name
        form.onOk()
        form.close()
    }

    function networkMessage() {
        return qsTr("1) All the traffic made by your host will be recorded. It is recommended to make sure all other applications are closed before launching the acquisition, or as a best practice use Sabolnet inside a Virtual Machine.\n\n")
               + qsTr("2) You selected to acquire the network traffic dump of the entire acquisition session.\n")
               + qsTr("If you are planning to acquire web evidence on a website behind authentication, please keep in mind that your access credentials will be stored inside the Network Traffic Dump PCAP file.\n\n")
               + qsTr("Click \"OK\" if you want to proceed with the acquisition.\n")
               + qsTr("Click \"Cancel\" if you still need time to change the credentials before starting the acquisition.")
    }

    function videoMessage() {
        return qsTr("Multiple monitors with different scaling factors detected.\n")
               + qsTr("On some systems, this may cause occasional video glitches.")
    }

    function openDoH() {
        const component = Qt.createComponent("qrc:/DoH.qml")
        if (component.status !== Component.Ready) {
            console.warn("Failed to load DoH.qml:", component.errorString())
            return
        }
        const dialog = component.createObject(form.parent, {acquisition: acquisition})
        if (!dialog)
            return
        dialog.closed.connect(function () { dialog.destroy() })
        dialog.open()
    }

    objectName: "acquisitionForm"
    width: parent ? Math.min(900, parent.width - 128) : 900
    height: parent ? Math.min(implicitHeight, parent.height - 48) : implicitHeight

    Acquisition {
        id: acquisition

        // Until the "Network Traffic" switch writes it.
        doNetworkTraffic: controller ? controller.wiresharkExist : false
    }

    Component.onCompleted: {
        if (controller)
            controller.clearProxy()
        // Only a choice made after opening saves an agent.
        if (configuration)
            configuration.defaultAgent = ""
        languageCombo.editText = acquisition.contentLanguage
    }

    onClosed: options.hidePassword()

    contentItem: ColumnLayout {
        spacing: form.formGap

        QuillonUi.QuillonText {
            Layout.bottomMargin: 8
            text: qsTr("NEW ACQUISITION")
            font.pointSize: 20
            font.bold: true
            color: "#EAF2FF"
        }

        Flickable {
            id: viewport

            objectName: "acquisitionFormViewport"
            Layout.fillWidth: true
            Layout.fillHeight: true
            implicitHeight: body.implicitHeight
            implicitWidth: body.implicitWidth
            contentWidth: width
            contentHeight: body.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            ScrollBar.vertical: ScrollBar {
                id: scrollBar

                objectName: "acquisitionFormScrollBar"
                width: 10
                minimumSize: 0.08
                padding: 2
                policy: viewport.contentHeight > viewport.height ? ScrollBar.AlwaysOn
                                                                 : ScrollBar.AlwaysOff
                contentItem: Rectangle {
                    implicitWidth: 6
                    radius: 3
                    color: scrollBar.pressed ? "#F9C712" : scrollBar.hovered ? "#7FA2D0" : "#4F6F9A"
                }
                background: Rectangle {
                    radius: 5
                    color: "#071426"
                }
            }

            RowLayout {
                id: body

                objectName: "acquisitionFormBody"
                width: viewport.width
                spacing: 14

                ColumnLayout {
                    Layout.alignment: Qt.AlignTop
                    Layout.maximumWidth: form.labelWidth + form.fieldWidth + 24
                    spacing: form.formGap

                    QuillonUi.AcquisitionFormIdentity {
                        Layout.fillWidth: true
                        spacing: form.formGap
                        acquisition: acquisition
                        idLabel: qsTr("Acquisiton ID")
                        idPlaceholder: qsTr("type in Acquisiton ID")
                        labelWidth: form.labelWidth
                        fieldWidth: form.fieldWidth
                        fieldHeight: form.fieldHeight
                        rowHeight: form.fieldHeight + 4
                    }

                    RowLayout {
                        Layout.preferredHeight: form.fieldHeight + 4
                        spacing: 0
                        FieldLabel { text: qsTr("Browser user agent") }
                        QuillonUi.ComboBox {
                            id: agentCombo

                            objectName: "acquisitionUserAgent"
                            Layout.preferredWidth: form.fieldWidth
                            Layout.preferredHeight: form.fieldHeight
                            Layout.alignment: Qt.AlignTop
                            model: configuration ? configuration.agents : []
                            currentIndex: 0
                            contentItem: QuillonUi.FormComboText { box: agentCombo }
                            delegate: QuillonUi.FormListOption {
                                box: agentCombo
                                rowIndex: index
                                optionText: modelData
                                showsToolTip: true
                            }
                            onCurrentTextChanged: if (configuration) configuration.defaultAgent = currentText
                            onEditTextChanged: {
                                if (configuration && editText !== "")
                                    configuration.defaultAgent = editText
                            }
                        }
                    }

                    QuillonUi.AcquisitionFormRoute {
                        id: route

                        Layout.fillWidth: true
                        spacing: form.formGap
                        acquisition: acquisition
                        isBatch: form.isBatch
                        labelWidth: form.labelWidth
                        fieldWidth: form.fieldWidth
                        fieldHeight: form.fieldHeight
                        proxyFieldWidth: form.proxyFieldWidth
                        onTorClicked: ticked => { if (ticked) options.untickAutomaticTests() }
                        onI2pSelectedChanged: if (i2pSelected) options.untickAutomaticTests()
                    }

                    RowLayout {
                        Layout.preferredHeight: form.fieldHeight + 4
                        spacing: 0
                        FieldLabel { text: qsTr("Content Language") }
                        QuillonUi.ComboBox {
                            id: languageCombo

                            objectName: "acquisitionContentLanguage"
                            Layout.preferredWidth: form.fieldWidth
                            Layout.preferredHeight: form.fieldHeight
                            editable: true
                            model: configuration ? configuration.contentLanguages : []
                            textRole: "name"
                            valueRole: "code"
                            currentIndex: -1
                            contentItem: TextInput {
                                objectName: "acquisitionContentLanguageInput"
                                text: languageCombo.editText
                                color: "#EAF2FF"
                                selectionColor: "#355D93"
                                selectedTextColor: "#FFFFFF"
                                selectByMouse: true
                                font: languageCombo.font
                                leftPadding: languageCombo.leftPadding
                                rightPadding: languageCombo.rightPadding
                                verticalAlignment: TextInput.AlignVCenter
                                clip: true
                                onTextEdited: acquisition.contentLanguage = text
                            }
                            // The tag goes in, not the language's name.
                            onActivated: index => {
                                const code = valueAt(index)
                                editText = code
                                acquisition.contentLanguage = code
                            }
                        }
                    }

                    QuillonUi.QuillonButton {
                        objectName: "acquisitionFormDoH"
                        Layout.preferredWidth: form.labelWidth
                        Layout.topMargin: 10
                        Layout.bottomMargin: 10
                        Layout.leftMargin: 10
                        text: qsTr("DoH Settings")
                        onClicked: form.openDoH()
                    }
                }

                QuillonUi.AcquisitionFormOptions {
                    id: options

                    acquisition: acquisition
                    isBatch: form.isBatch
                    optionRowHeight: form.optionRowHeight
                    fieldHeight: form.fieldHeight
                    torTicked: route.torTicked
                    i2pSelected: route.i2pSelected
                }

                Item { Layout.fillWidth: true }
            }
        }

        RowLayout {
            objectName: "acquisitionFormFooter"
            Layout.fillWidth: true
            Layout.preferredHeight: 36
            Layout.maximumHeight: 36
            Layout.topMargin: 12
            spacing: 0

            QuillonUi.QuillonText {
                id: status

                readonly property int connection: controller ? controller.connectionStatus : -1

                objectName: "acquisitionFormStatus"
                Layout.preferredWidth: text !== "" ? 150 : 0
                Layout.fillHeight: true
                Layout.rightMargin: text !== "" ? 5 : 0
                Layout.bottomMargin: 5
                verticalAlignment: Text.AlignVCenter
                text: connection === -2 ? qsTr("Checking Proxy...")
                    : connection === 0 ? qsTr("Proxy Connection Failed") : ""
                color: connection === -2 ? "#EAF2FF" : connection === 0 ? "#FF7A7A" : "#70D68C"
            }

            Item { Layout.fillWidth: true }

            QuillonUi.QuillonButton {
                objectName: "acquisitionFormCancel"
                Layout.preferredWidth: 180
                Layout.preferredHeight: 32
                text: qsTr("CANCEL")
                onClicked: form.close()
            }

            // A disabled button sees no hover: the wrapper explains it.
            Item {
                Layout.preferredWidth: 220
                Layout.preferredHeight: 32
                Layout.leftMargin: 12

                QuillonUi.QuillonButton {
                    id: startAcq

                    objectName: "acquisitionFormStart"
                    anchors.fill: parent
                    primary: true
                    text: qsTr("START NEW ACQUISITION")
                    enabled: form.isBatch || !acquisition.secureDownload
                             || acquisition.secureDownloadPassword !== ""
                    onClicked: {
                        route.applyProxy()
                        form.startAcquisitionFlow()
                    }
                }

                HoverHandler {
                    id: startHover
                }

                QuillonUi.RRToolTip {
                    objectName: "acquisitionStartSecurePasswordToolTip"
                    anchorItem: startAcq
                    below: true
                    text: qsTr("Enter a password for Secure Download before starting the acquisition.")
                    visible: !startAcq.enabled && startHover.hovered
                }
            }

            Item { Layout.fillWidth: true }
        }
    }
}
