import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillon.Case 1.0
import "." as QuillonUi

// The popup in which the investigator creates a case or edits the selected
// one, continues its bulk run and reaches its attached files. It stores
// nothing: it emits onOk or onContinueBulk, then closes, and the opener calls
// the controller. In new mode every change goes straight into the form's own
// case, which getCase() hands over; in edit mode the edited case is written
// only by OK. Only its buttons close it.
Popup {
    id: form

    property var editableCase: null
    property var fileStore: null
    property bool openAddFilesOnOpen: false
    readonly property bool fileOperationBusy: fileStore ? fileStore.busy : false
    readonly property bool editing: !!editableCase
    // What the fields show: the edited case, or the new one.
    readonly property var shownCase: editing ? editableCase : ccase
    property int labelWidth: 118
    property int firstPanelWidth: 400
    property int formGap: 6
    property int formInset: 8
    property int formRowHeight: 32
    property int formFieldHeight: 32
    property int groupTitlePadding: 16

    signal onOk()
    signal onContinueBulk()

    function getCase() {
        return ccase
    }

    function save() {
        if (fileOperationBusy)
            return
        if (editing) {
            editableCase.externalId = externalIdField.text
            editableCase.internalName = internalNameField.text
            editableCase.externalName = externalNameField.text
            editableCase.description = descriptionField.text
        } else if (ccase.batch && ccase.batchUrls === "") {
            quillonWindow.showMessage(qsTr("ATTENTION"), qsTr("Please enter batch URL`s!"))
            return
        } else if (!ccase.batch) {
            // A list kept from an unticked box would turn the next web
            // acquisition into a bulk run once the opener loads it.
            ccase.batchUrls = ""
            // An emptied list still counts as one open line.
            ccase.canContinueBatch = false
            ccase.dumpImages = false
            ccase.dumpVideo = false
        }
        form.onOk()
        form.close()
    }

    function continueBulk() {
        if (fileOperationBusy)
            return
        form.onContinueBulk()
        form.close()
    }

    component Group: QuillonUi.FormGroupBox {
        topPadding: form.groupTitlePadding
        leftPadding: form.formInset
        rightPadding: form.formInset
        bottomPadding: form.formInset
    }

    component FormRow: RowLayout {
        property alias label: rowLabel.text
        property alias labelAlignment: rowLabel.verticalAlignment

        Layout.fillWidth: true
        Layout.preferredHeight: form.formRowHeight
        spacing: form.formGap

        QuillonUi.QuillonText {
            id: rowLabel

            Layout.preferredWidth: form.labelWidth
            Layout.preferredHeight: form.formRowHeight
            Layout.alignment: Qt.AlignTop
            horizontalAlignment: Text.AlignLeft
            verticalAlignment: Text.AlignVCenter
        }
    }

    component FormField: QuillonUi.QuillonTextField {
        Layout.fillWidth: true
        Layout.preferredHeight: form.formFieldHeight
    }

    // A text area that scrolls once its text outgrows it.
    component ScrolledArea: ScrollView {
        property alias areaName: textArea.objectName
        property alias areaEnabled: textArea.enabled
        property alias placeholderText: textArea.placeholderText
        property alias text: textArea.text

        Layout.fillWidth: true
        Layout.fillHeight: true
        contentWidth: availableWidth
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

        QuillonUi.TextArea {
            id: textArea

            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.Wrap
        }
    }

    objectName: "caseForm"
    parent: Overlay.overlay
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    // 1000 wide unless the Advanced row needs more: with CONTINUE shown, the
    // check boxes' captions in this system's fonts ask for about 60 pixels
    // more than the row leaves them.
    width: Math.max(1000, 2 * padding + firstPanelWidth + formGap + 2 * formInset
                          + advancedRow.implicitWidth)
    height: editing ? 560 : 490
    padding: 18
    modal: true
    dim: false
    focus: true
    closePolicy: Popup.NoAutoClose
    visible: false

    background: Rectangle {
        radius: 14
        color: "#10233C"
        border.width: 1
        border.color: "#42699A"
    }

    Case {
        id: ccase
    }

    onOpened: {
        pages.currentIndex = openAddFilesOnOpen ? 1 : 0
        if (editing && fileStore && !fileOperationBusy)
            fileStore.refresh()
        if (openAddFilesOnOpen)
            filesPanel.openFilePicker()
    }

    contentItem: ColumnLayout {
        spacing: form.formGap

        QuillonUi.QuillonText {
            objectName: "caseFormTitle"
            Layout.fillWidth: true
            Layout.margins: 5
            text: form.editing ? qsTr("EDIT CASE") : qsTr("NEW CASE CREATION")
            font.pointSize: 20
            font.bold: true
            color: "#EAF2FF"
            horizontalAlignment: Text.AlignLeft
        }

        RowLayout {
            objectName: "caseTabButtons"
            Layout.preferredHeight: 25
            Layout.maximumHeight: 25
            Layout.bottomMargin: 10
            Layout.alignment: Qt.AlignLeft
            visible: form.editing
            spacing: 10

            QuillonUi.QuillonButton {
                objectName: "caseGeneralTab"
                Layout.preferredWidth: 140
                Layout.preferredHeight: 25
                text: qsTr("GENERAL")
                primary: pages.currentIndex === 0
                onClicked: pages.currentIndex = 0
            }
            QuillonUi.QuillonButton {
                objectName: "caseFilesTab"
                Layout.preferredWidth: 140
                Layout.preferredHeight: 25
                text: qsTr("FILES")
                primary: pages.currentIndex === 1
                onClicked: pages.currentIndex = 1
            }
        }

        StackLayout {
            id: pages

            objectName: "casePages"
            Layout.fillWidth: true
            Layout.fillHeight: true

            RowLayout {
                objectName: "caseGeneralPage"
                spacing: form.formGap

                ColumnLayout {
                    Layout.preferredWidth: form.firstPanelWidth
                    Layout.maximumWidth: form.firstPanelWidth
                    Layout.fillHeight: true
                    spacing: form.formGap

                    Group {
                        title: qsTr("Internal Information:")
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.minimumHeight: 250

                        ColumnLayout {
                            anchors.fill: parent
                            spacing: form.formGap

                            FormRow {
                                label: qsTr("Internal Case ID")
                                FormField {
                                    objectName: "caseInternalId"
                                    enabled: false
                                    placeholderText: qsTr("type in Internal Case ID")
                                    text: form.shownCase?.internalId ?? ""
                                }
                            }
                            FormRow {
                                label: qsTr("Internal Case Name")
                                FormField {
                                    id: internalNameField

                                    objectName: "caseInternalName"
                                    placeholderText: qsTr("type in Internal Case Name")
                                    text: form.shownCase?.internalName ?? ""
                                    onTextChanged: ccase.internalName = text
                                }
                            }
                            FormRow {
                                label: qsTr("Case Owner")
                                FormField {
                                    objectName: "caseOwner"
                                    enabled: false
                                    placeholderText: qsTr("type in Case Owner")
                                    text: form.shownCase?.owner ?? ""
                                }
                            }
                            FormRow {
                                label: qsTr("Description")
                                labelAlignment: Text.AlignTop
                                Layout.fillHeight: true
                                Layout.minimumHeight: 88

                                ScrolledArea {
                                    id: descriptionField

                                    areaName: "caseDescription"
                                    placeholderText: qsTr("type in Comment")
                                    text: form.shownCase?.description ?? ""
                                    onTextChanged: ccase.description = text
                                }
                            }
                        }
                    }

                    Group {
                        title: qsTr("External Information:")
                        Layout.fillWidth: true
                        Layout.preferredHeight: 104
                        Layout.maximumHeight: 104

                        ColumnLayout {
                            anchors.fill: parent
                            spacing: form.formGap

                            FormRow {
                                label: qsTr("External Case ID")
                                FormField {
                                    id: externalIdField

                                    objectName: "caseExternalId"
                                    placeholderText: qsTr("type in External Case ID")
                                    text: form.shownCase?.externalId ?? ""
                                    onTextChanged: ccase.externalId = text
                                }
                            }
                            FormRow {
                                label: qsTr("External Case Name")
                                FormField {
                                    id: externalNameField

                                    objectName: "caseExternalName"
                                    placeholderText: qsTr("type in External Case Name")
                                    text: form.shownCase?.externalName ?? ""
                                    onTextChanged: ccase.externalName = text
                                }
                            }
                        }
                    }
                }

                Group {
                    id: advanced

                    title: qsTr("Advanced")
                    // The rest of the row, whatever its boxes would ask for.
                    Layout.preferredWidth: 0
                    Layout.fillWidth: true
                    Layout.fillHeight: true

                    ColumnLayout {
                        width: advanced.availableWidth
                        height: advanced.availableHeight
                        spacing: form.formGap

                        RowLayout {
                            id: advancedRow

                            Layout.fillWidth: true
                            Layout.preferredHeight: form.formRowHeight
                            spacing: 12

                            QuillonUi.CheckBox {
                                id: batchBox

                                objectName: "caseBatch"
                                // The caption already holds the indicator's room.
                                Layout.preferredWidth: contentItem.implicitWidth
                                Layout.preferredHeight: form.formRowHeight
                                enabled: !form.editing
                                text: qsTr("Bulk Pageshot Acquisition")
                                checked: form.shownCase?.batch ?? false
                                onCheckedChanged: ccase.batch = checked
                            }
                            QuillonUi.CheckBox {
                                objectName: "caseDumpImages"
                                Layout.preferredWidth: contentItem.implicitWidth
                                Layout.preferredHeight: form.formRowHeight
                                enabled: !form.editing && batchBox.checked
                                text: qsTr("Dump Images")
                                checked: form.shownCase?.dumpImages ?? false
                                onCheckedChanged: ccase.dumpImages = checked
                            }
                            // A disabled box sees no hover: the wrapper explains it.
                            Item {
                                Layout.preferredWidth: videoBox.contentItem.implicitWidth
                                Layout.preferredHeight: form.formRowHeight

                                QuillonUi.CheckBox {
                                    id: videoBox

                                    objectName: "caseDumpVideo"
                                    anchors.fill: parent
                                    enabled: !form.editing && batchBox.checked
                                             && (controller ? controller.canDumpVideo() : false)
                                    text: qsTr("Download Video")
                                    checked: form.shownCase?.dumpVideo ?? false
                                    onCheckedChanged: ccase.dumpVideo = checked
                                }

                                HoverHandler {
                                    id: videoHover
                                }

                                QuillonUi.RRToolTip {
                                    objectName: "caseDumpVideoToolTip"
                                    anchorItem: videoBox
                                    below: true
                                    delay: 1000
                                    text: qsTr("You need to set YT-DLP path in settings")
                                    visible: !videoBox.enabled && videoHover.hovered
                                }
                            }

                            Item { Layout.fillWidth: true }

                            QuillonUi.QuillonButton {
                                objectName: "caseContinueBulk"
                                Layout.preferredWidth: 140
                                Layout.preferredHeight: 25
                                Layout.leftMargin: 10
                                primary: true
                                visible: form.editing && form.editableCase.canContinueBatch === true
                                enabled: !form.fileOperationBusy
                                text: qsTr("CONTINUE")
                                onClicked: form.continueBulk()
                            }
                        }

                        ScrolledArea {
                            areaName: "caseBatchUrls"
                            areaEnabled: !form.editing && batchBox.checked
                            placeholderText: qsTr("type in URL`s")
                            text: form.shownCase?.batchUrls ?? ""
                            onTextChanged: ccase.batchUrls = text
                        }
                    }
                }
            }

            QuillonUi.CaseFilesPanel {
                id: filesPanel

                objectName: "caseFilesPanel"
                fileStore: form.fileStore
                readOnly: typeof ZKQ_VIEWER !== "undefined" && ZKQ_VIEWER
                onCopyRequested: text => { if (controller) controller.copyToClipboard(text) }
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredHeight: 32
            Layout.maximumHeight: 32
            Layout.topMargin: 6

            QuillonUi.QuillonButton {
                objectName: "caseCancelButton"
                Layout.preferredWidth: 250
                Layout.preferredHeight: 25
                Layout.rightMargin: 10
                visible: !form.editing
                enabled: !form.fileOperationBusy
                text: qsTr("CANCEL")
                onClicked: form.close()
            }
            QuillonUi.QuillonButton {
                objectName: "caseSaveButton"
                Layout.preferredWidth: 250
                Layout.preferredHeight: 25
                Layout.leftMargin: form.editing ? 0 : 10
                primary: true
                enabled: !form.fileOperationBusy
                text: form.editing ? qsTr("OK") : qsTr("CREATE NEW CASE")
                onClicked: form.save()
            }
        }
    }
}
