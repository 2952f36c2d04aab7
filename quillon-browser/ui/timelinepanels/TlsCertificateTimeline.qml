// The live TLS certificate timeline beside the browser: every certificate observation the
// recorder keeps, oldest first, narrowed by a search and host, event and profile filters,
// followed live or paused with a count of unseen rows, cleared from view without touching the
// evidence, and opened one by one in a popup that copies the observation's complete report.
// Rows, counters, hosts, status and error are the recorder's.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sablonet.QmlModels 1.0
import "TlsCertificateDetails.js" as CertificateDetails

Control {
    id: panel

    property var timeline: null
    property bool screenshotMode: false
    property bool followLive: true
    property int unseenEventCount: 0
    property int previousFilteredCount: 0
    property string actionMessage: ""
    property alias selectedDetailSummary: certificateDetailsDialog.summary
    property alias selectedDetailText: certificateDetailsDialog.detailText
    property alias detailActionMessage: certificateDetailsDialog.actionMessage

    readonly property bool compactLayout: width < 1120
    readonly property string searchNeedle: searchField.text.trim().toLowerCase()
    readonly property string hostFilterValue: hostSelection
    readonly property string eventFilterValue: entryValue(eventFilterModel,
                                                          eventFilter.currentIndex)
    readonly property string profileFilterValue: entryValue(profileFilterModel,
                                                            profileFilter.currentIndex)
    readonly property string recorderError: reader.modelText("lastError", "")
    readonly property string recorderStatus: reader.modelText("status", "")
    readonly property int filteredCount: filteredRows
    readonly property bool filtersActive: searchNeedle.length > 0 || hostFilterValue !== ""
                                          || eventFilterValue !== "" || profileFilterValue !== ""

    readonly property real tableWidth: Math.max(compactLayout ? 480 : 900,
                                                certificateList.width - 14)
    readonly property real timeColumnWidth: compactLayout ? 105 : 170
    readonly property real eventColumnWidth: compactLayout ? 85 : 128
    readonly property real profileColumnWidth: compactLayout ? 50 : 82
    readonly property real hostColumnWidth: compactLayout ? 105 : 210
    readonly property real statusColumnWidth: compactLayout ? 70 : 145
    readonly property real subjectColumnWidth:
        Math.max(compactLayout ? 65 : 120,
                 tableWidth - timeColumnWidth - eventColumnWidth - profileColumnWidth
                 - hostColumnWidth - statusColumnWidth)

    // The host filter's value changes only once a rebuild has settled on its entry.
    property string hostSelection: ""
    property bool rebuildingHosts: false
    property int filteredRows: 0

    signal closeRequested()

    function modelProperty(propertyName, fallbackValue) {
        return reader.modelProperty(propertyName, fallbackValue)
    }
    function modelText(propertyName, fallbackValue) {
        return reader.modelText(propertyName, fallbackValue)
    }
    function safeText(value) { return value === undefined || value === null ? "" : String(value) }

    function entryValue(model, index) {
        return index > 0 && index < model.count ? String(model.get(index).value) : ""
    }

    function rebuildHostFilterModel() {
        const remembered = hostFilterValue
        rebuildingHosts = true
        hostFilterModel.clear()
        hostFilterModel.append({ label: qsTr("All hosts"), value: "" })
        const hosts = modelProperty("hosts", [])
        for (let i = 0; i < hosts.length; ++i)
            hostFilterModel.append({ label: String(hosts[i]), value: String(hosts[i]) })
        let chosen = 0
        for (let entry = 1; entry < hostFilterModel.count && remembered !== ""; ++entry) {
            if (hostFilterModel.get(entry).value === remembered) {
                chosen = entry
                break
            }
        }
        hostFilter.currentIndex = chosen
        rebuildingHosts = false
        takeHostSelection()
    }

    function takeHostSelection() {
        const value = entryValue(hostFilterModel, hostFilter.currentIndex)
        if (value === hostSelection)
            return
        hostSelection = value
        resetAfterFilterChange()
    }

    function countFilteredRows() {
        filteredRows = filteredTimeline.rowCount()
    }

    function noteFilteredCount() {
        const growth = filteredCount - previousFilteredCount
        if (growth > 0) {
            if (followLive) {
                unseenEventCount = 0
                Qt.callLater(scrollToLatest)
            } else {
                unseenEventCount += growth
            }
        }
        previousFilteredCount = filteredCount
    }

    function resetAfterFilterChange() {
        unseenEventCount = 0
        Qt.callLater(rebaseAfterFilterChange)
    }

    function rebaseAfterFilterChange() {
        previousFilteredCount = filteredCount
        if (followLive)
            scrollToLatest()
    }

    function scrollToLatest() {
        if (filteredCount > 0)
            certificateList.positionViewAtEnd()
    }

    function toggleFollowLive() {
        followLive = !followLive
        if (followLive) {
            unseenEventCount = 0
            Qt.callLater(scrollToLatest)
        }
    }

    function activate() {
        rebuildHostFilterModel()
        previousFilteredCount = filteredCount
        if (followLive)
            Qt.callLater(scrollToLatest)
    }

    function afterTimelineChange() {
        rebuildHostFilterModel()
        resetAfterFilterChange()
    }

    function clearView() {
        if (timeline && typeof timeline.clearView === "function") {
            timeline.clearView()
            unseenEventCount = 0
            previousFilteredCount = 0
            actionMessage = qsTr("View cleared. The certificate evidence was not deleted.")
        } else {
            actionMessage = qsTr("Clear view is not available for this recorder model.")
        }
        actionMessageTimer.restart()
    }

    function openCertificateDetails(row) {
        selectedDetailSummary = "#" + CertificateDetails.completeText(row.sequence) + " · "
                + CertificateDetails.completeText(row.host) + " · "
                + CertificateDetails.completeText(row.eventType)
        selectedDetailText = CertificateDetails.buildDetails(row)
        detailActionMessage = ""
        certificateDetailsDialog.open()
    }

    function copyAllDetails() {
        certificateDetailsDialog.copyAll()
    }

    function eventLabel(value) {
        return safeText(value).toUpperCase().replace(/_/g, " ")
    }

    function displayTimestamp(value) {
        const text = safeText(value)
        if (text.length === 0)
            return qsTr("Unknown time")
        const time = new Date(text)
        if (isNaN(time.getTime()))
            return text
        return time.toISOString().replace("T", " ").replace(/Z$/, " UTC")
    }

    function summaryText() {
        const summary = qsTr("%1 captured · %2 first observed · %3 reobserved · %4 changed")
            .arg(modelText("totalObservationCount", 0)).arg(modelText("firstObservedCount", 0))
            .arg(modelText("reobservedCount", 0)).arg(modelText("changedCount", 0))
        return recorderStatus.length > 0 ? summary + " · " + recorderStatus : summary
    }

    padding: 0
    focus: true

    Keys.onEscapePressed: (event) => {
        if (certificateDetailsDialog.opened)
            certificateDetailsDialog.close()
        else
            panel.closeRequested()
        event.accepted = true
    }

    onTimelineChanged: Qt.callLater(afterTimelineChange)
    onFilteredCountChanged: noteFilteredCount()
    onVisibleChanged: {
        if (visible)
            activate()
        else if (certificateDetailsDialog.opened)
            certificateDetailsDialog.close()
    }
    Component.onCompleted: rebuildHostFilterModel()

    ForensicPanelTheme {
        id: panelTheme
        screenshotMode: panel.screenshotMode
    }

    ModelReader {
        id: reader
        model: panel.timeline
    }

    Connections {
        target: panel.timeline
        ignoreUnknownSignals: true
        function onHostsChanged() { panel.rebuildHostFilterModel() }
    }

    Timer {
        id: actionMessageTimer
        interval: 5000
        onTriggered: panel.actionMessage = ""
    }

    ListModel {
        id: eventFilterModel
        ListElement { label: qsTr("All events"); value: "" }
        ListElement { label: qsTr("First observed"); value: "FIRST_OBSERVED" }
        ListElement { label: qsTr("Reobserved"); value: "REOBSERVED" }
        ListElement { label: qsTr("Changed"); value: "CHANGED" }
    }

    ListModel {
        id: profileFilterModel
        ListElement { label: qsTr("All profiles"); value: "" }
        ListElement { label: qsTr("Main"); value: "main" }
        ListElement { label: qsTr("Split"); value: "split" }
    }

    ListModel {
        id: hostFilterModel
    }

    SortFilterProxyModel {
        id: filteredTimeline
        objectName: "filteredTimeline"
        model: panel.timeline

        // Counted once the notifications of one change are in: at the recorder's limit a
        // removal and an insertion replace a row without the view growing.
        onRowsInserted: Qt.callLater(panel.countFilteredRows)
        onRowsRemoved: Qt.callLater(panel.countFilteredRows)
        onModelReset: Qt.callLater(panel.countFilteredRows)
        onLayoutChanged: Qt.callLater(panel.countFilteredRows)

        FunctionFilter {
            id: timelineFilter

            property string query: panel.searchNeedle
            property string selectedHost: panel.hostFilterValue.toLowerCase()
            property string selectedEvent: panel.eventFilterValue.toUpperCase()
            property string selectedProfile: panel.profileFilterValue.toLowerCase()

            // What the filter sees of a row (CertificateData).
            roleNames: ["eventType", "profileId", "url", "host", "tlsProtocol", "leafSubject",
                        "leafIssuer", "leafSha256", "certificateStatus"]

            onQueryChanged: invalidate()
            onSelectedHostChanged: invalidate()
            onSelectedEventChanged: invalidate()
            onSelectedProfileChanged: invalidate()

            function filter(data) {
                const text = panel.safeText
                if (selectedHost !== "" && text(data.host).toLowerCase() !== selectedHost)
                    return false
                if (selectedEvent !== "" && text(data.eventType).toUpperCase() !== selectedEvent)
                    return false
                if (selectedProfile !== ""
                        && text(data.profileId).toLowerCase() !== selectedProfile)
                    return false
                if (query === "")
                    return true
                const searched = [data.eventType, data.profileId, data.url, data.host,
                                  data.tlsProtocol, data.leafSubject, data.leafIssuer,
                                  data.leafSha256, data.certificateStatus].map(text)
                return searched.join(" ").toLowerCase().indexOf(query) >= 0
            }
        }
    }

    background: Rectangle {
        radius: panel.compactLayout ? 8 : 16
        border.width: 1
        border.color: panelTheme.border
        gradient: Gradient {
            GradientStop { position: 0.0; color: panelTheme.gradientStart }
            GradientStop { position: 0.2; color: panelTheme.panelBackground }
            GradientStop { position: 1.0; color: panelTheme.gradientEnd }
        }
    }

    contentItem: Item {
        ColumnLayout {
            anchors.fill: parent
            anchors.margins: panel.compactLayout ? 12 : 20
            spacing: panel.compactLayout ? 8 : 10

            RowLayout {
                Layout.fillWidth: true
                Layout.preferredHeight: 32
                spacing: 12

                Text {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 32
                    text: qsTr("TLS CERTIFICATES")
                    color: panelTheme.primaryText
                    font.pixelSize: 20
                    font.bold: true
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                }

                PanelCloseButton {
                    id: timelineCloseButton
                    objectName: "timelineCloseButton"
                    toolTipText: qsTr("Close TLS certificates")
                    screenshotMode: panel.screenshotMode
                    onClicked: panel.closeRequested()
                }
            }

            Text {
                objectName: "summaryLine"
                Layout.fillWidth: true
                text: panel.summaryText()
                textFormat: Text.PlainText
                color: panelTheme.faintText
                font.pixelSize: 10
                elide: Text.ElideRight
            }

            FilterBar {
                Layout.fillWidth: true
                Layout.preferredHeight: panel.compactLayout ? 176 : 42
                compact: panel.compactLayout

                PanelSearchField {
                    id: searchField
                    objectName: "searchField"
                    Layout.columnSpan: panel.compactLayout ? 2 : 1
                    Layout.fillWidth: true
                    Layout.minimumWidth: panel.compactLayout ? 0 : 260
                    Layout.preferredHeight: 34
                    Layout.alignment: Qt.AlignBottom
                    placeholderText: qsTr("Search host, URL, certificate or fingerprint")
                    Accessible.name: qsTr("Search TLS certificate observations")
                    clearButtonName: qsTr("Clear certificate search")
                    screenshotMode: panel.screenshotMode
                    onTextChanged: panel.resetAfterFilterChange()
                }

                QuillonCombo {
                    id: hostFilter
                    objectName: "hostFilter"
                    Layout.columnSpan: panel.compactLayout ? 2 : 1
                    Layout.fillWidth: panel.compactLayout
                    Layout.preferredWidth: 190
                    Layout.preferredHeight: 42
                    model: hostFilterModel
                    textRole: "label"
                    valueRole: "value"
                    placeholderText: qsTr("Host")
                    Accessible.name: qsTr("Host filter")
                    screenshotMode: panel.screenshotMode
                    delegate: CompactFilterItem {
                        combo: hostFilter
                        screenshotMode: panel.screenshotMode
                    }
                    onCurrentIndexChanged: if (!panel.rebuildingHosts) panel.takeHostSelection()
                }

                QuillonCombo {
                    id: eventFilter
                    objectName: "eventFilter"
                    Layout.fillWidth: panel.compactLayout
                    Layout.preferredWidth: 150
                    Layout.preferredHeight: 42
                    model: eventFilterModel
                    textRole: "label"
                    valueRole: "value"
                    placeholderText: qsTr("Event")
                    Accessible.name: qsTr("Event filter")
                    screenshotMode: panel.screenshotMode
                    delegate: CompactFilterItem {
                        combo: eventFilter
                        screenshotMode: panel.screenshotMode
                    }
                    onCurrentIndexChanged: panel.resetAfterFilterChange()
                }

                QuillonCombo {
                    id: profileFilter
                    objectName: "profileFilter"
                    Layout.fillWidth: panel.compactLayout
                    Layout.preferredWidth: 135
                    Layout.preferredHeight: 42
                    model: profileFilterModel
                    textRole: "label"
                    valueRole: "value"
                    placeholderText: qsTr("Profile")
                    Accessible.name: qsTr("Profile filter")
                    screenshotMode: panel.screenshotMode
                    delegate: CompactFilterItem {
                        combo: profileFilter
                        screenshotMode: panel.screenshotMode
                    }
                    onCurrentIndexChanged: panel.resetAfterFilterChange()
                }

                PanelButton {
                    objectName: "followLiveButton"
                    Layout.fillWidth: panel.compactLayout
                    Layout.preferredWidth: 146
                    Layout.preferredHeight: 34
                    labelSize: 9
                    text: panel.followLive ? qsTr("PAUSE AUTO-SCROLL")
                                           : panel.unseenEventCount > 0
                                             ? qsTr("FOLLOW LIVE") + " (" + panel.unseenEventCount + ")"
                                             : qsTr("FOLLOW LIVE")
                    Accessible.name: panel.followLive ? qsTr("Pause automatic scrolling")
                                                      : qsTr("Follow live certificate observations")
                    screenshotMode: panel.screenshotMode
                    onClicked: panel.toggleFollowLive()
                }

                PanelButton {
                    id: clearViewButton
                    objectName: "clearViewButton"
                    Layout.fillWidth: panel.compactLayout
                    Layout.preferredWidth: 110
                    Layout.preferredHeight: 34
                    text: qsTr("CLEAR VIEW")
                    Accessible.name: qsTr("Clear certificate view")
                    enabled: !!panel.timeline && panel.filteredCount > 0
                    screenshotMode: panel.screenshotMode
                    onClicked: panel.clearView()

                    RRToolTip {
                        text: qsTr("Clears only GUI rows; recorded evidence remains intact.")
                        below: true
                        delay: 500
                        screenshotMode: panel.screenshotMode
                        visible: clearViewButton.hovered
                    }
                }
            }

            Rectangle {
                id: tableFrame
                Layout.fillWidth: true
                Layout.fillHeight: true
                radius: 9
                color: panelTheme.surface
                border.width: 1
                border.color: panelTheme.softBorder
                clip: true

                ColumnLayout {
                    anchors.fill: parent
                    anchors.margins: 1
                    spacing: 0

                    Rectangle {
                        Layout.fillWidth: true
                        Layout.preferredHeight: 34
                        radius: 8
                        color: panelTheme.raisedSurface

                        // Square lower corners under the rounded top ones.
                        Rectangle {
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.bottom: parent.bottom
                            height: parent.radius
                            color: parent.color
                        }

                        Row {
                            anchors.fill: parent

                            Repeater {
                                model: [
                                    { title: qsTr("OBSERVED (UTC)"), width: panel.timeColumnWidth },
                                    { title: qsTr("EVENT"), width: panel.eventColumnWidth },
                                    { title: qsTr("PROFILE"), width: panel.profileColumnWidth },
                                    { title: qsTr("HOST"), width: panel.hostColumnWidth },
                                    { title: qsTr("LEAF SUBJECT"), width: panel.subjectColumnWidth },
                                    { title: qsTr("STATUS"), width: panel.statusColumnWidth }
                                ]

                                HeaderCell {
                                    required property var modelData
                                    width: modelData.width
                                    text: modelData.title
                                    screenshotMode: panel.screenshotMode
                                }
                            }
                        }
                    }

                    ListView {
                        id: certificateList
                        objectName: "certificateList"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        clip: true
                        boundsBehavior: Flickable.StopAtBounds
                        reuseItems: true
                        cacheBuffer: 400
                        model: filteredTimeline
                        Accessible.role: Accessible.List
                        Accessible.name: qsTr("TLS certificate observations")
                        delegate: TlsCertificateTimelineRow {
                            timelinePanel: panel
                            theme: panelTheme
                        }

                        ScrollBar.vertical: PanelScrollBar {
                            screenshotMode: panel.screenshotMode
                        }
                    }
                }

                Column {
                    objectName: "emptyState"
                    anchors.centerIn: parent
                    width: Math.min(560, tableFrame.width - 60)
                    spacing: 7
                    visible: panel.filteredCount === 0

                    Text {
                        objectName: "emptyTitle"
                        width: parent.width
                        text: panel.timeline ? qsTr("NO TLS CERTIFICATES IN VIEW")
                                             : qsTr("CERTIFICATE RECORDER NOT CONNECTED")
                        color: panelTheme.faintText
                        font.pixelSize: 15
                        font.bold: true
                        horizontalAlignment: Text.AlignHCenter
                    }

                    Text {
                        objectName: "emptyHint"
                        width: parent.width
                        text: !panel.timeline
                              ? qsTr("Pass the TLS certificate timeline model when showing this panel.")
                              : panel.filtersActive
                                ? qsTr("Change or clear the active filters to see other observations.")
                                : qsTr("TLS certificate observations will appear here while browsing.")
                        color: panelTheme.disabledText
                        font.pixelSize: 11
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                    }
                }
            }

            TimelineFooter {
                objectName: "messageStrip"
                Layout.fillWidth: true
                Layout.preferredHeight: implicitHeight
                errorText: panel.recorderError
                messageText: panel.actionMessage
                screenshotMode: panel.screenshotMode
            }
        }
    }

    DetailsPopup {
        id: certificateDetailsDialog
        objectName: "certificateDetailsDialog"
        title: qsTr("TLS CERTIFICATE DETAILS")
        closeButtonText: qsTr("Close certificate details")
        copiedMessage: qsTr("Complete TLS certificate evidence copied to clipboard.")
        dialogName: qsTr("TLS certificate observation details")
        textName: qsTr("Complete TLS certificate evidence")
        copyButtonName: qsTr("Copy all TLS certificate details")
        largestWidth: 1080
        largestHeight: 840
        screenshotMode: panel.screenshotMode
        onClosed: if (panel.visible) panel.forceActiveFocus()
    }
}
