// The body of the live timeline panels beside the browser: the recorder's rows, oldest first,
// narrowed by a search, a filter over the places the recorder lists (domains, hosts) and the
// event and profile filters, followed live or paused with a count of unseen rows, cleared from
// view without touching the evidence, and opened one by one in a popup that copies the row's
// complete text. A panel document gives the texts, the columns, the filter's roles and
// predicate, the row delegate, the event entries, the two buttons and the details it opens.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sablonet.QmlModels 1.0

Control {
    id: panel

    property var timeline: null
    property bool screenshotMode: false
    property bool followLive: true
    property int unseenEventCount: 0
    property int previousFilteredCount: 0
    property string actionMessage: ""
    property alias selectedDetailSummary: detailsDialog.summary
    property alias selectedDetailText: detailsDialog.detailText
    property alias detailActionMessage: detailsDialog.actionMessage

    // What the panel document sets.
    property int compactBelowWidth: 1140
    property string title: ""
    property string closeText: ""
    property string searchPlaceholder: ""
    property string searchName: ""
    property string clearSearchName: ""
    property string placesProperty: ""
    property string allPlacesLabel: ""
    property string placePlaceholder: ""
    property string placeFilterName: ""
    // Whether a remembered place is found again in another letter case.
    property bool placesIgnoreCase: false
    property ListModel eventFilterModel: null
    property real timeColumnWidth: 0
    property real eventColumnWidth: 0
    property real profileColumnWidth: 0
    // The columns after time, event and profile: title and width of each.
    property var ownColumns: []
    // The follow-live and clear-view buttons, after the filters.
    property alias filterButtons: filterBar.cells
    property Component rowDelegate: null
    property string listName: ""
    property var filterRoleNames: []
    // The predicate over a row's filter roles, given the filter with its four selections.
    property var rowFilter: (data, selection) => true
    property string clearedMessage: ""
    property string notConnectedTitle: ""
    property string notConnectedHint: ""
    property string nothingInViewTitle: ""
    property string filteredOutHint: ""
    property string awaitingRowsHint: ""
    property string summary: ""
    // Whether showing the panel again forgets the rows that came while it was hidden.
    property bool showingClearsUnseen: false
    // Whether the count follows each notification, so that at the recorder's limit a removal
    // and an insertion give a new row; otherwise it is taken once a change is in, when the
    // replacing row leaves the count as it was.
    property bool countsEachNotification: false
    property int contentSpacing: 12
    property int compactFilterBarHeight: 174
    property int searchFieldHeight: 32
    property int searchFieldMinimumWidth: 280
    property int searchFieldAlignment: Qt.AlignLeft | Qt.AlignVCenter
    property int eventFilterWidth: 160
    property int profileFilterWidth: 140
    property int emptyStateWidth: 520
    readonly property alias closeButton: closeButton
    readonly property alias placeFilter: placeFilter
    readonly property alias footer: footer
    readonly property alias list: timelineList
    readonly property alias detailsDialog: detailsDialog
    readonly property alias panelTheme: panelTheme

    readonly property bool compactLayout: width < compactBelowWidth
    readonly property string searchNeedle: searchField.text.trim().toLowerCase()
    readonly property string placeFilterValue: placeSelection
    readonly property string eventFilterValue: entryValue(eventFilterModel,
                                                          eventFilter.currentIndex)
    readonly property string profileFilterValue: entryValue(profileFilterModel,
                                                            profileFilter.currentIndex)
    readonly property string recorderError: reader.modelText("lastError", "")
    readonly property int filteredCount: filteredRows
    readonly property bool filtersActive: searchNeedle.length > 0 || placeFilterValue !== ""
                                          || eventFilterValue !== "" || profileFilterValue !== ""
    readonly property real listWidth: timelineList.width

    // The place filter's value changes only once a rebuild has settled on its entry.
    property string placeSelection: ""
    property bool rebuildingPlaces: false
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
        return model && index > 0 && index < model.count ? String(model.get(index).value) : ""
    }

    function samePlace(entry, remembered) {
        return placesIgnoreCase ? entry.toLowerCase() === remembered.toLowerCase()
                                : entry === remembered
    }

    function rebuildPlaceFilterModel() {
        const remembered = placeFilterValue
        rebuildingPlaces = true
        placeFilterModel.clear()
        placeFilterModel.append({ label: allPlacesLabel, value: "" })
        const places = modelProperty(placesProperty, [])
        for (let i = 0; i < places.length; ++i)
            placeFilterModel.append({ label: String(places[i]), value: String(places[i]) })
        let chosen = 0
        for (let entry = 1; entry < placeFilterModel.count && remembered !== ""; ++entry) {
            if (samePlace(placeFilterModel.get(entry).value, remembered)) {
                chosen = entry
                break
            }
        }
        placeFilter.currentIndex = chosen
        rebuildingPlaces = false
        takePlaceSelection()
    }

    // A burst of new places leads to one rebuild.
    function placesChanged() {
        Qt.callLater(rebuildPlaceFilterModel)
    }

    function takePlaceSelection() {
        const value = entryValue(placeFilterModel, placeFilter.currentIndex)
        if (value === placeSelection)
            return
        placeSelection = value
        resetAfterFilterChange()
    }

    function countFilteredRows() {
        filteredRows = filteredTimeline.rowCount()
    }

    function noteRowsChanged() {
        if (countsEachNotification)
            countFilteredRows()
        else
            Qt.callLater(countFilteredRows)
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
            timelineList.positionViewAtEnd()
    }

    function toggleFollowLive() {
        followLive = !followLive
        if (followLive) {
            unseenEventCount = 0
            Qt.callLater(scrollToLatest)
        }
    }

    function activate() {
        rebuildPlaceFilterModel()
        previousFilteredCount = filteredCount
        if (showingClearsUnseen)
            unseenEventCount = 0
        if (followLive)
            Qt.callLater(scrollToLatest)
    }

    function afterTimelineChange() {
        rebuildPlaceFilterModel()
        resetAfterFilterChange()
    }

    function clearView() {
        if (timeline && typeof timeline.clearView === "function") {
            timeline.clearView()
            unseenEventCount = 0
            previousFilteredCount = 0
            actionMessage = clearedMessage
        } else {
            actionMessage = qsTr("Clear view is not available for this recorder model.")
        }
        actionMessageTimer.restart()
    }

    // Both texts are copies: the list reuses its rows while the popup is open.
    function openDetails(summaryText, detailText) {
        selectedDetailSummary = summaryText
        selectedDetailText = detailText
        detailActionMessage = ""
        detailsDialog.open()
    }

    function copyAllDetails() {
        detailsDialog.copyAll()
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

    padding: 0
    focus: true

    Keys.onEscapePressed: (event) => {
        if (detailsDialog.opened)
            detailsDialog.close()
        else
            panel.closeRequested()
        event.accepted = true
    }

    onTimelineChanged: Qt.callLater(afterTimelineChange)
    onFilteredCountChanged: noteFilteredCount()
    onVisibleChanged: {
        if (visible)
            activate()
        else if (detailsDialog.opened)
            detailsDialog.close()
    }
    Component.onCompleted: rebuildPlaceFilterModel()

    ForensicPanelTheme {
        id: panelTheme
        screenshotMode: panel.screenshotMode
    }

    ModelReader {
        id: reader
        model: panel.timeline
    }

    Timer {
        id: actionMessageTimer
        interval: 5000
        onTriggered: panel.actionMessage = ""
    }

    ListModel {
        id: profileFilterModel
        ListElement { label: qsTr("All profiles"); value: "" }
        ListElement { label: qsTr("Main"); value: "main" }
        ListElement { label: qsTr("Split"); value: "split" }
    }

    ListModel {
        id: placeFilterModel
    }

    SortFilterProxyModel {
        id: filteredTimeline
        objectName: "filteredTimeline"
        model: panel.timeline

        onRowsInserted: panel.noteRowsChanged()
        onRowsRemoved: panel.noteRowsChanged()
        onModelReset: panel.noteRowsChanged()
        onLayoutChanged: panel.noteRowsChanged()

        FunctionFilter {
            id: timelineFilter

            property string query: panel.searchNeedle
            property string selectedPlace: panel.placeFilterValue.toLowerCase()
            property string selectedEvent: panel.eventFilterValue.toUpperCase()
            property string selectedProfile: panel.profileFilterValue.toLowerCase()

            roleNames: panel.filterRoleNames

            onQueryChanged: invalidate()
            onSelectedPlaceChanged: invalidate()
            onSelectedEventChanged: invalidate()
            onSelectedProfileChanged: invalidate()

            function filter(data) {
                return panel.rowFilter(data, timelineFilter)
            }
        }
    }

    background: PanelFrame {
        theme: panelTheme
        radius: panel.compactLayout ? 8 : 16
        fadeStop: 0.2
    }

    contentItem: Item {
        ColumnLayout {
            anchors.fill: parent
            anchors.margins: panel.compactLayout ? 12 : 20
            spacing: panel.compactLayout ? 8 : panel.contentSpacing

            RowLayout {
                Layout.fillWidth: true
                Layout.preferredHeight: 32
                spacing: 12

                Text {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 32
                    text: panel.title
                    color: panelTheme.primaryText
                    font.pixelSize: 20
                    font.bold: true
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                }

                PanelCloseButton {
                    id: closeButton
                    toolTipText: panel.closeText
                    screenshotMode: panel.screenshotMode
                    onClicked: panel.closeRequested()
                }
            }

            Text {
                objectName: "summaryLine"
                Layout.fillWidth: true
                visible: panel.summary.length > 0
                text: panel.summary
                textFormat: Text.PlainText
                color: panelTheme.faintText
                font.pixelSize: 10
                elide: Text.ElideRight
            }

            FilterBar {
                id: filterBar
                Layout.fillWidth: true
                Layout.preferredHeight: panel.compactLayout ? panel.compactFilterBarHeight : 42
                compact: panel.compactLayout

                PanelSearchField {
                    id: searchField
                    objectName: "searchField"
                    Layout.columnSpan: panel.compactLayout ? 2 : 1
                    Layout.fillWidth: true
                    Layout.minimumWidth: panel.compactLayout ? 0 : panel.searchFieldMinimumWidth
                    Layout.preferredHeight: panel.searchFieldHeight
                    Layout.alignment: panel.searchFieldAlignment
                    placeholderText: panel.searchPlaceholder
                    Accessible.name: panel.searchName
                    clearButtonName: panel.clearSearchName
                    screenshotMode: panel.screenshotMode
                    onTextChanged: panel.resetAfterFilterChange()
                }

                QuillonCombo {
                    id: placeFilter
                    Layout.columnSpan: panel.compactLayout ? 2 : 1
                    Layout.fillWidth: panel.compactLayout
                    Layout.preferredWidth: 190
                    Layout.preferredHeight: 42
                    model: placeFilterModel
                    textRole: "label"
                    valueRole: "value"
                    placeholderText: panel.placePlaceholder
                    Accessible.name: panel.placeFilterName
                    screenshotMode: panel.screenshotMode
                    delegate: CompactFilterItem {
                        combo: placeFilter
                        screenshotMode: panel.screenshotMode
                    }
                    onCurrentIndexChanged: if (!panel.rebuildingPlaces) panel.takePlaceSelection()
                }

                QuillonCombo {
                    id: eventFilter
                    objectName: "eventFilter"
                    Layout.fillWidth: panel.compactLayout
                    Layout.preferredWidth: panel.eventFilterWidth
                    Layout.preferredHeight: 42
                    model: panel.eventFilterModel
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
                    Layout.preferredWidth: panel.profileFilterWidth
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
            }

            PanelListFrame {
                id: tableFrame
                Layout.fillWidth: true
                Layout.fillHeight: true
                theme: panelTheme

                ColumnLayout {
                    anchors.fill: parent
                    anchors.margins: 1
                    spacing: 0

                    PanelListHeader {
                        Layout.fillWidth: true
                        Layout.preferredHeight: 34
                        color: panelTheme.raisedSurface

                        Row {
                            anchors.fill: parent

                            Repeater {
                                model: [
                                    { title: qsTr("OBSERVED (UTC)"),
                                      width: panel.timeColumnWidth },
                                    { title: qsTr("EVENT"), width: panel.eventColumnWidth },
                                    { title: qsTr("PROFILE"), width: panel.profileColumnWidth }
                                ].concat(panel.ownColumns)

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
                        id: timelineList

                        // The panel its rows read their columns and texts from.
                        readonly property Item timelinePanel: panel

                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        clip: true
                        boundsBehavior: Flickable.StopAtBounds
                        reuseItems: true
                        cacheBuffer: 400
                        model: filteredTimeline
                        Accessible.role: Accessible.List
                        Accessible.name: panel.listName
                        delegate: panel.rowDelegate

                        ScrollBar.vertical: PanelScrollBar {
                            screenshotMode: panel.screenshotMode
                        }
                    }
                }

                Column {
                    objectName: "emptyState"
                    anchors.centerIn: parent
                    width: Math.min(panel.emptyStateWidth, tableFrame.width - 60)
                    spacing: 7
                    visible: panel.filteredCount === 0

                    Text {
                        objectName: "emptyTitle"
                        width: parent.width
                        text: panel.timeline ? panel.nothingInViewTitle : panel.notConnectedTitle
                        color: panelTheme.faintText
                        font.pixelSize: 15
                        font.bold: true
                        horizontalAlignment: Text.AlignHCenter
                    }

                    Text {
                        objectName: "emptyHint"
                        width: parent.width
                        text: !panel.timeline ? panel.notConnectedHint
                                              : panel.filtersActive ? panel.filteredOutHint
                                                                    : panel.awaitingRowsHint
                        color: panelTheme.disabledText
                        font.pixelSize: 11
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                    }
                }
            }

            TimelineFooter {
                id: footer
                Layout.fillWidth: true
                errorText: panel.recorderError
                messageText: panel.actionMessage
                screenshotMode: panel.screenshotMode
            }
        }
    }

    DetailsPopup {
        id: detailsDialog
        screenshotMode: panel.screenshotMode
        onClosed: if (panel.visible) panel.forceActiveFocus()
    }
}
