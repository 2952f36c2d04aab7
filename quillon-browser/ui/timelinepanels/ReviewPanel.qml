// A review tab over one of the timeline review models: a filter row, the paged list of the
// model's records newest first with its count line or an empty state, and the selected
// record's key fields and complete text with COPY ALL. The cookie and certificate reviews set
// what differs: texts, the first filter's entries, the row, the key fields and the text of a
// record. It only reads the model, and every text of recorded data is plain text.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

Item {
    id: panel

    property var reviewModel: null
    property var selectedRecord: ({})
    property string selectedIdentity: ""
    property string selectedDetailText: ""
    property string actionMessage: ""

    // What the two reviews set.
    property string searchPlaceholder: ""
    property string searchAccessibleName: ""
    property string clearSearchAccessibleName: ""
    property string hostFilterHint: ""
    property string hostFilterAccessibleName: ""
    property string hostFilterAllLabel: ""
    property int hostFilterPreferredWidth: 260
    property var eventEntries: []
    property string modelErrorName: "errorString"
    property string listCountName: "filteredTotalCount"
    property string selectionKey: "sequenceText"
    property int listPreferredWidth: 350
    property int listMinimumWidth: 280
    property int listMaximumWidth: 520
    property int detailsMinimumWidth: 420
    property int emptyStateMinimumWidth: 120
    property int emptyStateMargin: 40
    property string listAccessibleName: ""
    property Component rowDelegate: null
    property string unavailableHeader: ""
    property string emptyTitle: ""
    property string emptyDescription: ""
    property color emptyTitleColor: "#8AA0BF"
    property string detailTitle: ""
    property string detailSubtitle: ""
    property bool detailTitleWraps: false
    property int keyFieldWideWidth: 560
    property var keyFields: []
    property string sectionTitle: ""
    property string copyAccessibleName: ""
    property string copiedMessage: ""
    property string detailsAccessibleName: ""
    property string placeholderTitle: ""
    property string placeholderDescription: ""
    property int placeholderMinimumWidth: 140
    // The record's identity and its complete text, given the map the model's get returned.
    property var identityOf: function(record) { return "" }
    property var detailTextOf: function(record) { return "" }
    // Whether a rebuild of the host or domain list keeps the entry chosen before.
    property bool keepHostOnRebuild: false

    readonly property string eventFilterValue: valueText(eventFilter.currentValue)
    readonly property string profileFilterValue: valueText(profileFilter.currentValue)
    readonly property string hostFilterValue: valueText(hostFilter.currentValue)
    readonly property bool filtersActive: searchField.text.trim().length > 0
                                          || eventFilterValue !== "" || profileFilterValue !== ""
                                          || hostFilterValue !== ""
    readonly property bool modelAvailable: reviewModel !== null && reviewModel !== undefined
                                           && reviewModel.available === true
    readonly property bool hasSelection: selectedRecord !== null && selectedRecord !== undefined
                                         && selectedRecord[selectionKey] !== undefined
                                         && String(selectedRecord[selectionKey]) !== ""
    readonly property bool listShown: modelAvailable && modelNumber(listCountName, 0) > 0
    readonly property alias searchField: searchField
    readonly property alias hostFilter: hostFilter
    readonly property alias eventFilter: eventFilter
    readonly property alias profileFilter: profileFilter
    readonly property alias list: list
    readonly property alias detailsFlick: detailsFlick
    readonly property alias detailsTextEdit: detailsTextEdit
    readonly property alias hostFilterModel: hostFilterModel

    function valueText(value) {
        return value === undefined || value === null ? "" : String(value)
    }

    function modelNumber(propertyName, fallbackValue) {
        if (!reviewModel)
            return fallbackValue
        const value = reviewModel[propertyName]
        return value === undefined || value === null ? fallbackValue : Number(value)
    }

    function modelError() {
        if (!reviewModel)
            return ""
        const value = reviewModel[modelErrorName]
        return value === undefined || value === null ? "" : String(value)
    }

    function resetDetailViewport() {
        Qt.callLater(resetDetailViewportNow)
    }

    function resetDetailViewportNow() {
        detailsTextEdit.deselect()
        detailsTextEdit.cursorPosition = 0
        detailsFlick.contentY = 0
    }

    function clearSelection() {
        selectedRecord = ({})
        selectedIdentity = ""
        selectedDetailText = ""
        actionMessage = ""
        resetDetailViewport()
    }

    function selectRow(row) {
        if (!reviewModel || row < 0 || row >= modelNumber("count", 0)) {
            clearSelection()
            return
        }
        const record = reviewModel.get(row)
        if (record === null || record === undefined) {
            clearSelection()
            return
        }
        const identity = identityOf(record)
        const changed = identity !== selectedIdentity
        selectedRecord = record
        selectedIdentity = identity
        selectedDetailText = detailTextOf(record)
        actionMessage = ""
        if (changed)
            resetDetailViewport()
    }

    function ensureSelection() {
        const count = modelNumber("count", 0)
        if (!modelAvailable || count <= 0) {
            list.currentIndex = -1
            clearSelection()
            return
        }
        if (list.currentIndex < 0 || list.currentIndex >= count)
            list.currentIndex = 0
        if (!hasSelection)
            selectRow(list.currentIndex)
    }

    function applyFilters() {
        filterApplyTimer.stop()
        list.currentIndex = -1
        clearSelection()
        if (reviewModel && typeof reviewModel.setFilters === "function")
            reviewModel.setFilters(searchField.text, eventFilterValue, profileFilterValue,
                                   hostFilterValue)
        list.positionViewAtBeginning()
        Qt.callLater(ensureSelection)
    }

    // keepValue: the host chosen before stays chosen while the new list holds it.
    function rebuildHostFilterModel(keepValue) {
        const remembered = hostFilterValue
        hostFilterModel.clear()
        hostFilterModel.append({ label: hostFilterAllLabel, value: "" })
        const values = reviewModel && reviewModel[hostListName()] ? reviewModel[hostListName()] : []
        for (let i = 0; i < values.length; ++i)
            hostFilterModel.append({ label: String(values[i]), value: String(values[i]) })
        hostFilter.currentIndex = 0
        if (!keepValue || remembered === "")
            return
        for (let entry = 1; entry < hostFilterModel.count; ++entry) {
            if (hostFilterModel.get(entry).value === remembered) {
                hostFilter.currentIndex = entry
                return
            }
        }
    }

    function hostListName() {
        return reviewModel && reviewModel.hosts !== undefined ? "hosts" : "domains"
    }

    function copyAllDetails() {
        if (!hasSelection || selectedRecord.detailAvailable !== true)
            return
        detailsTextEdit.forceActiveFocus()
        detailsTextEdit.selectAll()
        detailsTextEdit.copy()
        detailsTextEdit.deselect()
        actionMessage = copiedMessage
        actionMessageTimer.restart()
    }

    onReviewModelChanged: {
        clearSelection()
        Qt.callLater(reloadForModel)
    }

    function reloadForModel() {
        rebuildHostFilterModel(keepHostOnRebuild)
        applyFilters()
    }

    Component.onCompleted: {
        rebuildHostFilterModel(keepHostOnRebuild)
        Qt.callLater(applyFilters)
    }

    Connections {
        target: panel.reviewModel
        ignoreUnknownSignals: true
        function onCountChanged() { Qt.callLater(panel.ensureSelection) }
        function onHostsChanged() { panel.rebuildHostFilterModel(panel.keepHostOnRebuild) }
        function onDomainsChanged() { panel.rebuildHostFilterModel(panel.keepHostOnRebuild) }
    }

    Timer {
        id: filterApplyTimer
        objectName: "filterApplyTimer"
        interval: 220
        onTriggered: panel.applyFilters()
    }

    Timer {
        id: actionMessageTimer
        objectName: "actionMessageTimer"
        interval: 4000
        onTriggered: panel.actionMessage = ""
    }

    ListModel { id: hostFilterModel }
    ListModel { id: eventFilterModel }
    ListModel { id: profileFilterModel }

    onEventEntriesChanged: {
        eventFilterModel.clear()
        for (let i = 0; i < eventEntries.length; ++i)
            eventFilterModel.append(eventEntries[i])
        eventFilter.currentIndex = 0
    }

    Rectangle {
        anchors.fill: parent
        radius: 5
        color: "#10213A"
        border.width: 1
        border.color: "#315783"

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 10
            spacing: 8

            RowLayout {
                Layout.fillWidth: true
                Layout.preferredHeight: 42
                spacing: 8

                PanelSearchField {
                    id: searchField
                    objectName: "searchField"
                    Layout.fillWidth: true
                    Layout.minimumWidth: 220
                    Layout.preferredWidth: 360
                    Layout.preferredHeight: 34
                    Layout.alignment: Qt.AlignBottom
                    placeholderText: panel.searchPlaceholder
                    Accessible.name: panel.searchAccessibleName
                    clearButtonName: panel.clearSearchAccessibleName
                    onTextChanged: filterApplyTimer.restart()
                    Keys.onEscapePressed: event => {
                        event.accepted = text.length > 0
                        if (event.accepted)
                            clear()
                    }
                }

                ReviewFilterCombo {
                    id: hostFilter
                    objectName: "hostFilter"
                    Layout.minimumWidth: 150
                    Layout.preferredWidth: panel.hostFilterPreferredWidth
                    model: hostFilterModel
                    placeholderText: panel.hostFilterHint
                    Accessible.name: panel.hostFilterAccessibleName
                    enabled: panel.modelAvailable && hostFilterModel.count > 1
                    onActivated: panel.applyFilters()
                }

                ReviewFilterCombo {
                    id: eventFilter
                    objectName: "eventFilter"
                    model: eventFilterModel
                    placeholderText: qsTr("Event")
                    Accessible.name: qsTr("Event filter")
                    onActivated: panel.applyFilters()
                }

                ReviewFilterCombo {
                    id: profileFilter
                    objectName: "profileFilter"
                    model: profileFilterModel
                    placeholderText: qsTr("Profile")
                    Accessible.name: qsTr("Profile filter")
                    onActivated: panel.applyFilters()
                    Component.onCompleted: {
                        profileFilterModel.append({ label: qsTr("All profiles"), value: "" })
                        profileFilterModel.append({ label: qsTr("Main"), value: "main" })
                        profileFilterModel.append({ label: qsTr("Split"), value: "split" })
                        currentIndex = 0
                    }
                }
            }

            SplitView {
                id: split
                objectName: "reviewSplit"
                Layout.fillWidth: true
                Layout.fillHeight: true
                orientation: Qt.Horizontal
                handle: ReviewSplitHandle {}

                ReviewListPane {
                    id: listPane
                    objectName: "listPane"
                    SplitView.preferredWidth: panel.listPreferredWidth
                    SplitView.minimumWidth: panel.listMinimumWidth
                    SplitView.maximumWidth: panel.listMaximumWidth
                    panel: panel
                    list: list

                    ListView {
                        id: list
                        objectName: "recordList"
                        anchors.fill: parent
                        anchors.rightMargin: 12
                        anchors.bottomMargin: 6
                        clip: true
                        activeFocusOnTab: true
                        keyNavigationEnabled: true
                        boundsBehavior: Flickable.StopAtBounds
                        highlightMoveDuration: 0
                        reuseItems: true
                        currentIndex: -1
                        visible: panel.listShown
                        model: panel.reviewModel
                        delegate: panel.rowDelegate
                        Accessible.role: Accessible.List
                        Accessible.name: panel.listAccessibleName
                        onCurrentIndexChanged: panel.selectRow(currentIndex)
                    }
                }

                ReviewDetailsPane {
                    id: detailsPane
                    objectName: "detailsPane"
                    SplitView.minimumWidth: panel.detailsMinimumWidth
                    SplitView.fillWidth: true
                    panel: panel
                    flick: detailsFlick
                    textEdit: detailsTextEdit

                    Flickable {
                        id: detailsFlick
                        objectName: "detailsFlick"
                        anchors.fill: parent
                        anchors.rightMargin: 12
                        clip: true
                        boundsBehavior: Flickable.StopAtBounds
                        contentWidth: width
                        contentHeight: Math.max(height, detailsTextEdit.contentHeight
                                                + detailsTextEdit.topPadding
                                                + detailsTextEdit.bottomPadding)

                        TextEdit {
                            id: detailsTextEdit
                            objectName: "detailsTextEdit"
                            width: detailsFlick.width
                            height: Math.max(detailsFlick.height,
                                             contentHeight + topPadding + bottomPadding)
                            text: panel.selectedDetailText
                            textFormat: TextEdit.PlainText
                            wrapMode: TextEdit.WrapAnywhere
                            readOnly: true
                            selectByMouse: true
                            persistentSelection: true
                            color: "#D8E5F7"
                            selectedTextColor: "#EAF2FF"
                            selectionColor: "#4A90E2"
                            font.family: "Consolas"
                            font.pixelSize: 11
                            leftPadding: 10
                            rightPadding: 10
                            topPadding: 8
                            bottomPadding: 8
                            Accessible.name: panel.detailsAccessibleName

                            ReadOnlyCopyMenu {}
                        }
                    }
                }
            }
        }
    }
}
