// What the running acquisition has produced so far: its identifier, the disk space its folder
// takes and leaves, and its evidences with their types and sizes, all from the acquisition
// information model, with the button that opens the page's social information under them.
// The panel only decides when the model reads again: when shown, after a burst of
// chain-of-custody events or the end of busy work, and periodically while idle.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic as Basic
import QtQuick.Controls.impl
import QtQuick.Layouts

Control {
    id: panel

    property var acquisitionInformationModel: null
    property bool screenshotMode: false
    property bool socialInfoEnabled: false

    readonly property bool modelLoading: !!reader.modelProperty("loading", false)
    readonly property string modelError: reader.modelText("lastError", "")
    readonly property int modelEvidenceCount: Number(reader.modelProperty("evidenceCount", 0))
    readonly property string modelAcquisitionId: reader.modelText("acquisitionId", "")
    readonly property bool controllerBusy: typeof quillon !== "undefined" && quillon !== null
                                           && !!quillon.isBusy

    signal closeRequested()
    signal socialInfoRequested()

    function refresh() {
        if (acquisitionInformationModel
                && typeof acquisitionInformationModel.refresh === "function")
            acquisitionInformationModel.refresh()
    }

    function scheduleRefresh() {
        if (visible)
            refreshDebounce.restart()
    }

    // The ID and TYPE columns share what the fixed SIZE column and the gaps leave, 5 to 3.
    function idColumnWidth(freeWidth) {
        return Math.max(0, freeWidth - 86 - 20) * 5 / 8
    }
    function typeColumnWidth(freeWidth) {
        return Math.max(0, freeWidth - 86 - 20) * 3 / 8
    }

    padding: 0
    focus: true

    Keys.onEscapePressed: (event) => {
        panel.closeRequested()
        event.accepted = true
    }

    ForensicPanelTheme {
        id: panelTheme
        screenshotMode: panel.screenshotMode
    }

    ModelReader {
        id: reader
        model: panel.acquisitionInformationModel
    }

    Timer {
        id: refreshDebounce
        objectName: "refreshDebounce"
        interval: 450
        onTriggered: panel.refresh()
    }

    // Stopped while a scan runs, so that it counts afresh from the end of each scan.
    Timer {
        objectName: "periodicRefresh"
        interval: 15000
        repeat: true
        running: panel.visible && !panel.controllerBusy && !panel.modelLoading
        onTriggered: panel.refresh()
    }

    Connections {
        target: typeof eventModel !== "undefined" ? eventModel : null
        enabled: panel.visible
        ignoreUnknownSignals: true
        function onRowsInserted() { panel.scheduleRefresh() }
        function onRowsRemoved() { panel.scheduleRefresh() }
    }

    Connections {
        target: typeof quillon !== "undefined" ? quillon : null
        enabled: panel.visible
        ignoreUnknownSignals: true
        function onIsBusyChanged() {
            if (!panel.controllerBusy)
                panel.scheduleRefresh()
        }
    }

    background: PanelFrame {
        theme: panelTheme
    }

    contentItem: Item {
        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 12
            spacing: 10

            RowLayout {
                Layout.fillWidth: true
                spacing: 8

                ColorImage {
                    objectName: "informationIcon"
                    Layout.preferredWidth: 26
                    Layout.preferredHeight: 26
                    source: "qrc:/svg/info.svg"
                    sourceSize: Qt.size(26, 26)
                    color: panelTheme.accent
                }

                Column {
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0

                    Text {
                        objectName: "panelTitle"
                        width: parent.width
                        text: qsTr("Acquisition Information")
                        font.capitalization: Font.AllUppercase
                        font.pixelSize: 15
                        font.bold: true
                        color: panelTheme.primaryText
                        elide: Text.ElideRight
                    }
                    Text {
                        objectName: "acquisitionIdLine"
                        width: parent.width
                        text: panel.modelAcquisitionId
                        textFormat: Text.PlainText
                        font.pixelSize: 10
                        color: panelTheme.faintText
                        elide: Text.ElideRight
                    }
                }

                // Made anew for each scan: shown and hidden again within its fade, one
                // indicator kept would stay blank from then on.
                Loader {
                    Layout.preferredWidth: 24
                    Layout.preferredHeight: 24
                    active: panel.modelLoading
                    visible: active
                    sourceComponent: Basic.BusyIndicator {
                        objectName: "loadingIndicator"
                        running: true
                        palette.highlight: panelTheme.accent
                        palette.dark: panel.screenshotMode ? panelTheme.accent
                                                           : panel.palette.dark
                        palette.light: panel.screenshotMode ? panelTheme.surface
                                                            : panel.palette.light
                    }
                }

                HeaderButton {
                    objectName: "refreshButton"
                    enabled: !panel.modelLoading
                    toolTipText: qsTr("Refresh Acquisition Information")
                    onClicked: panel.refresh()

                    ColorImage {
                        anchors.centerIn: parent
                        width: 17
                        height: 17
                        source: "qrc:/svg/refresh.svg"
                        sourceSize: Qt.size(17, 17)
                        fillMode: Image.PreserveAspectFit
                        color: parent.glyphColour
                    }
                }

                HeaderButton {
                    objectName: "closeButton"
                    toolTipText: qsTr("Close Acquisition Information")
                    onClicked: panel.closeRequested()

                    Repeater {
                        model: [45, -45]

                        Rectangle {
                            required property int modelData
                            anchors.centerIn: parent
                            width: 15
                            height: 2
                            radius: 1
                            rotation: modelData
                            color: parent.glyphColour
                        }
                    }
                }
            }

            Rectangle {
                objectName: "summaryCard"
                Layout.fillWidth: true
                Layout.preferredHeight: 90
                radius: 9
                color: panelTheme.card
                border.width: 1
                border.color: panelTheme.softBorder

                RowLayout {
                    anchors.fill: parent
                    anchors.margins: 12
                    spacing: 10

                    Figure {
                        objectName: "totalDiskUsage"
                        label: qsTr("Total disk usage")
                        value: reader.modelText("totalSize", "0 B")
                        valueColour: panelTheme.accent
                    }
                    FigureDivider {}
                    Figure {
                        objectName: "diskSpaceLeft"
                        label: qsTr("Disk space left")
                        value: reader.modelText("diskSpaceLeft", "0 B")
                        valueColour: panelTheme.primaryText
                    }
                    FigureDivider {}
                    Figure {
                        objectName: "evidenceCount"
                        label: qsTr("Evidences")
                        value: String(panel.modelEvidenceCount)
                        valueColour: panelTheme.primaryText
                    }
                }
            }

            Text {
                objectName: "errorLine"
                Layout.fillWidth: true
                visible: panel.modelError !== ""
                text: panel.modelError
                textFormat: Text.PlainText
                font.pixelSize: 10
                color: panelTheme.errorTextSoft
                wrapMode: Text.WordWrap
            }

            PanelListFrame {
                id: evidenceFrame
                objectName: "evidenceFrame"
                Layout.fillWidth: true
                Layout.fillHeight: true
                theme: panelTheme

                ColumnLayout {
                    anchors.fill: parent
                    anchors.margins: 1
                    spacing: 0

                    PanelListHeader {
                        objectName: "evidenceHeader"
                        Layout.fillWidth: true
                        Layout.preferredHeight: 38
                        color: panelTheme.headerSurface

                        Row {
                            anchors.fill: parent
                            anchors.leftMargin: 12
                            anchors.rightMargin: 18
                            spacing: 10

                            HeaderTitle {
                                width: panel.idColumnWidth(parent.width)
                                text: qsTr("ID")
                            }
                            HeaderTitle {
                                width: panel.typeColumnWidth(parent.width)
                                text: qsTr("TYPE")
                            }
                            HeaderTitle {
                                width: 86
                                horizontalAlignment: Text.AlignRight
                                text: qsTr("SIZE")
                            }
                        }
                    }

                    ListView {
                        id: evidenceList
                        objectName: "evidenceList"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        clip: true
                        boundsBehavior: Flickable.StopAtBounds
                        reuseItems: true
                        cacheBuffer: 300
                        model: panel.acquisitionInformationModel
                        Accessible.role: Accessible.List
                        Accessible.name: qsTr("Evidences in the current acquisition")
                        delegate: EvidenceRow {}

                        ScrollBar.vertical: PanelScrollBar {
                            id: evidenceScrollBar
                            objectName: "evidenceScrollBar"
                            screenshotMode: panel.screenshotMode
                        }
                    }
                }

                Text {
                    objectName: "emptyState"
                    anchors.centerIn: parent
                    width: Math.max(0, evidenceFrame.width - 32)
                    visible: panel.modelEvidenceCount === 0 && !panel.modelLoading
                             && panel.modelError === ""
                    text: qsTr("No evidence has been collected yet.")
                    font.pixelSize: 11
                    color: panelTheme.subtleText
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                }

                // The rounded border drawn again over the clipped rows.
                Rectangle {
                    anchors.fill: parent
                    z: 1
                    radius: evidenceFrame.radius
                    color: "transparent"
                    border.width: 1
                    border.color: panelTheme.softBorder
                    antialiasing: true
                }
            }

            RowLayout {
                objectName: "socialInfoToolsRow"
                Layout.fillWidth: true
                spacing: 8

                Text {
                    objectName: "socialInfoToolsLabel"
                    Layout.alignment: Qt.AlignVCenter
                    text: qsTr("Tools")
                    font.capitalization: Font.AllUppercase
                    font.pixelSize: 11
                    font.bold: true
                    color: panelTheme.mutedText
                }

                AbstractButton {
                    id: socialInfoButton
                    objectName: "socialInfoButton"
                    Layout.alignment: Qt.AlignVCenter
                    Layout.preferredWidth: 36
                    Layout.preferredHeight: 36
                    Layout.minimumWidth: 36
                    Layout.maximumWidth: 36
                    enabled: panel.socialInfoEnabled
                    hoverEnabled: true
                    focusPolicy: Qt.StrongFocus
                    Accessible.role: Accessible.Button
                    Accessible.name: qsTr("Social info")

                    onClicked: {
                        socialInfoTip.dismiss()
                        panel.socialInfoRequested()
                    }

                    background: Rectangle {
                        radius: 7
                        color: socialInfoButton.down ? panelTheme.pressedSurface
                               : socialInfoButton.hovered && socialInfoButton.enabled
                                 ? panelTheme.hoverSurface : panelTheme.buttonSurface
                        border.width: 1
                        border.color: socialInfoButton.visualFocus ? panelTheme.accent
                                                                   : panelTheme.softBorder
                    }

                    contentItem: Item {
                        ColorImage {
                            objectName: "socialInfoIcon"
                            anchors.centerIn: parent
                            width: 22
                            height: 22
                            source: "qrc:/svg/social_media.svg"
                            sourceSize: Qt.size(22, 22)
                            color: socialInfoButton.enabled ? panelTheme.accent
                                                            : panelTheme.disabledText
                        }
                    }

                    RRToolTip {
                        id: socialInfoTip
                        text: qsTr("Social info")
                        below: true
                        screenshotMode: panel.screenshotMode
                        visible: socialInfoButton.hovered && socialInfoButton.enabled
                                 && panel.visible
                    }
                }

                Item { Layout.fillWidth: true }
            }
        }
    }

    // Refresh and close: transparent until hovered, lit while hovered or focused by keyboard.
    component HeaderButton: AbstractButton {
        id: headerButton

        property string toolTipText
        readonly property bool lit: hovered || visualFocus
        readonly property color glyphColour: lit ? panelTheme.accent : panelTheme.secondaryText

        Layout.preferredWidth: 32
        Layout.preferredHeight: 32
        padding: 0
        hoverEnabled: true
        focusPolicy: Qt.StrongFocus
        Accessible.role: Accessible.Button
        Accessible.name: toolTipText

        background: Rectangle {
            radius: 7
            color: headerButton.down ? panelTheme.pressedSurface
                                     : headerButton.hovered ? panelTheme.hoverSurface
                                                            : "transparent"
            border.width: headerButton.lit ? 1 : 0
            border.color: panelTheme.accent
        }

        RRToolTip {
            text: headerButton.toolTipText
            below: true
            delay: 600
            screenshotMode: panel.screenshotMode
            visible: headerButton.hovered
        }
    }

    component Figure: Column {
        property string label
        property string value
        property color valueColour

        Layout.fillWidth: true
        Layout.preferredWidth: 1
        Layout.minimumWidth: 0
        Layout.alignment: Qt.AlignVCenter
        spacing: 3

        Text {
            objectName: "figureLabel"
            width: parent.width
            text: parent.label
            font.capitalization: Font.AllUppercase
            font.pixelSize: 10
            font.bold: true
            color: panelTheme.faintText
            elide: Text.ElideRight
        }
        Text {
            objectName: "figureValue"
            width: parent.width
            height: 26
            text: parent.value
            textFormat: Text.PlainText
            font.pixelSize: 21
            font.bold: true
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 13
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            color: parent.valueColour
        }
    }

    component FigureDivider: Rectangle {
        Layout.fillHeight: true
        Layout.topMargin: 7
        Layout.bottomMargin: 7
        Layout.preferredWidth: 1
        color: panelTheme.softBorder
    }

    component HeaderTitle: Text {
        height: parent.height
        font.pixelSize: 10
        font.bold: true
        color: panelTheme.mutedText
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    component EvidenceRow: Rectangle {
        id: row

        required property int index
        required property string evidenceId
        required property string evidenceType
        required property string sizeDisplay

        objectName: "evidenceRow"
        width: Math.max(0, ListView.view.width
                           - (evidenceScrollBar.visible ? evidenceScrollBar.width : 0))
        height: 48
        color: rowPointer.hovered ? panelTheme.rowHoverSurface
                                  : index % 2 === 1 ? panelTheme.alternateRow
                                                    : panelTheme.surface
        Accessible.role: Accessible.ListItem
        Accessible.name: evidenceId + ", " + evidenceType

        HoverHandler {
            id: rowPointer
        }

        Row {
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 8
            spacing: 10

            Text {
                objectName: "evidenceIdCell"
                width: panel.idColumnWidth(parent.width)
                height: parent.height
                text: row.evidenceId
                textFormat: Text.PlainText
                font.pixelSize: 11
                font.bold: true
                color: rowPointer.hovered ? panelTheme.accent : panelTheme.primaryText
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideMiddle
            }
            Text {
                objectName: "evidenceTypeCell"
                width: panel.typeColumnWidth(parent.width)
                height: parent.height
                text: row.evidenceType
                textFormat: Text.PlainText
                font.pixelSize: 10
                color: panelTheme.tertiaryText
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
            }
            Text {
                objectName: "evidenceSizeCell"
                width: 86
                height: parent.height
                text: row.sizeDisplay
                textFormat: Text.PlainText
                font.pixelSize: 10
                color: panelTheme.mutedText
                horizontalAlignment: Text.AlignRight
                verticalAlignment: Text.AlignVCenter
            }
        }

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 1
            color: panelTheme.divider
        }
    }
}
