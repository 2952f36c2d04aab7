import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import QtQuick.Layouts

// The requests and responses captured during the reviewed acquisition: the controller's table
// of them above the selected one's raw headers and the start of its response body. The model
// filters, sorts and reads the stored bodies; the viewer keeps only the selection and which
// headers it shows, and asks the controller to save a whole body.
ColumnLayout {
    id: rrRawContaiiner

    property int headerMode: 0
    property string filterText: ""
    // Half of 256 KiB: a body of any size puts at most this much text into the pane.
    readonly property int rawResponsePreviewCodeUnits: 256 * 1024 / 2
    property bool rawResponsePreviewTruncated: false

    function tableModel() {
        return typeof quillon !== "undefined" && quillon && quillon.rrModel ? quillon.rrModel
                                                                            : null
    }

    function clearSelection() {
        rrTable.resetSelection()
        rrTable.selRow = -1
        request.text = ""
        response.text = ""
        rawResponse.text = ""
        rawResponsePreviewTruncated = false
    }

    // Both header panes are filled whichever shows, so that the toggle needs no reload. A row
    // the model does not list gives empty texts.
    function showRow(row) {
        const model = tableModel()
        rrTable.selRow = row
        request.text = model ? model.getProperty(row, 6) : ""
        response.text = model ? model.getProperty(row, 7) : ""
        const preview = model ? model.getPropertyPreview(row, 8, rawResponsePreviewCodeUnits)
                              : null
        rawResponsePreviewTruncated = !!(preview && preview.truncated)
        const body = preview && preview.text !== undefined && preview.text !== null
                     ? String(preview.text) : ""
        rawResponse.text = rawResponsePreviewTruncated
                           ? qsTr("[Response preview truncated]") + "\n\n" + body : body
    }

    // The table sorts the controller's list in place: the controller wants the source row.
    function saveSelected() {
        const model = tableModel()
        const source = model ? model.sourceRow(rrTable.selRow) : -1
        if (source >= 0)
            quillon.saveRR(source)
    }

    visible: false
    anchors.fill: parent
    spacing: 4

    onFilterTextChanged: {
        clearSelection()
        filterDelay.restart()
    }

    // Every change of the rows comes as a reset: a kept row number would name another request
    // and Save would export its body.
    Connections {
        target: rrRawContaiiner.tableModel()

        function onModelReset() {
            rrRawContaiiner.clearSelection()
        }
    }

    Timer {
        id: filterDelay

        objectName: "rrRawFilterDelay"
        interval: 200
        repeat: false
        onTriggered: {
            const model = rrRawContaiiner.tableModel()
            if (model)
                model.filter = rrRawContaiiner.filterText
        }
    }

    Table {
        id: rrTable

        property int selRow: 0

        objectName: "rrTable"
        Layout.fillWidth: true
        Layout.preferredHeight: 400
        reviewStyle: true
        model: rrRawContaiiner.tableModel()
        onSelectionChanged: row => rrRawContaiiner.showRow(row)
        onSort: col => {
            const model = rrRawContaiiner.tableModel()
            if (model)
                model.sort(col)
        }
    }

    SplitView {
        objectName: "rrRawSplit"
        Layout.fillWidth: true
        Layout.fillHeight: true
        orientation: Qt.Horizontal
        handle: ReviewSplitHandle {}

        ColumnLayout {
            objectName: "rrRawHeadersPane"
            SplitView.minimumWidth: 250
            SplitView.preferredWidth: 400
            spacing: 4

            PaneTitleRow {
                objectName: "rrRawHeadersTitle"

                QuillonText {
                    Layout.preferredWidth: 70
                    Layout.fillHeight: true
                    text: qsTr("Headers")
                    textFormat: Text.PlainText
                    color: "#D8E5F7"
                    verticalAlignment: Text.AlignVCenter
                }

                HeaderToggle {
                    objectName: "rrRawRequestToggle"
                    label: qsTr("REQUEST")
                    checked: rrRawContaiiner.headerMode === 0
                    onClicked: rrRawContaiiner.headerMode = 0
                }

                HeaderToggle {
                    objectName: "rrRawResponseToggle"
                    label: qsTr("RESPONSE")
                    checked: rrRawContaiiner.headerMode === 1
                    onClicked: rrRawContaiiner.headerMode = 1
                }

                Item {
                    Layout.fillWidth: true
                }
            }

            StackLayout {
                objectName: "rrRawHeaderStack"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.rightMargin: 5
                currentIndex: rrRawContaiiner.headerMode

                ScrolledTextArea {
                    id: request

                    objectName: "rrRawRequestHeaders"
                }

                ScrolledTextArea {
                    id: response

                    objectName: "rrRawResponseHeaders"
                }
            }
        }

        ColumnLayout {
            objectName: "rrRawResponsePane"
            SplitView.minimumWidth: 250
            SplitView.fillWidth: true
            spacing: 4

            PaneTitleRow {
                objectName: "rrRawResponseTitle"

                QuillonText {
                    Layout.fillHeight: true
                    text: qsTr("Raw Response")
                    textFormat: Text.PlainText
                    color: "#D8E5F7"
                    verticalAlignment: Text.AlignVCenter
                }

                CustomButton {
                    objectName: "rrRawSave"
                    Layout.preferredWidth: 24
                    Layout.preferredHeight: 24
                    Layout.alignment: Qt.AlignVCenter
                    size: 18
                    visualImageSource: "qrc:/svg/download"
                    enabled: rawResponse.text !== ""
                    onClicked: rrRawContaiiner.saveSelected()
                }

                Item {
                    Layout.fillWidth: true
                }
            }

            ScrolledTextArea {
                id: rawResponse

                objectName: "rrRawResponseBody"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.leftMargin: 5
            }
        }
    }

    component PaneTitleRow: RowLayout {
        Layout.fillWidth: true
        Layout.preferredHeight: 26
        Layout.minimumHeight: 26
        Layout.maximumHeight: 26
        Layout.leftMargin: 5
        Layout.rightMargin: 5
        spacing: 6
    }

    component HeaderToggle: Rectangle {
        id: toggle

        property bool checked: false
        property string label: ""

        signal clicked()

        Layout.preferredWidth: 78
        Layout.minimumWidth: 78
        Layout.maximumWidth: 78
        Layout.preferredHeight: 22
        Layout.minimumHeight: 22
        Layout.maximumHeight: 22
        radius: 6
        border.width: 1
        color: checked ? "#F9C712" : toggleMouse.containsMouse ? "#213C66" : "#142A4B"
        border.color: checked ? "#FFE066" : toggleMouse.containsMouse ? "#4A90E2" : "#315783"

        QuillonText {
            objectName: "headerToggleLabel"
            anchors.fill: parent
            text: toggle.label
            textFormat: Text.PlainText
            font.pointSize: 8
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            color: toggle.checked ? "#06111F" : "#D8E5F7"
        }

        MouseArea {
            id: toggleMouse

            objectName: "headerToggleMouse"
            anchors.fill: parent
            hoverEnabled: true
            onClicked: toggle.clicked()
        }
    }
}
