// The calendar popup from which the investigator picks one day. Screens create it on demand
// from its resource address with their initial properties, open it, listen to ok(date) and
// destroy it when it closes. The year list is built once, from the properties it was made with.
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QtQuick.Controls.Material

Popup {
    id: root

    property var currentDate: new Date()
    property int minimumYear: 1970
    property int maximumYear: -1
    property bool screenshotMode: false

    signal ok(date date)

    function sameDay(a, b) {
        return !!a && !!b && a.getFullYear() === b.getFullYear()
               && a.getMonth() === b.getMonth() && a.getDate() === b.getDate()
    }

    function selectDate(date) {
        ok(date)
        close()
    }

    // The grid hands its days as midnight UTC: read in local time, west of UTC they fall on the
    // day before. A day taken from the grid is read in UTC and made a local day again.
    function gridDay(gridDate) {
        return startOfDay(gridDate.getUTCFullYear(), gridDate.getUTCMonth(), gridDate.getUTCDate())
    }

    // The script engine puts a midnight the clocks skip into the day before: such a day begins
    // an hour later.
    function startOfDay(year, month, day) {
        const start = new Date(2000, 0, 1)
        start.setFullYear(year, month, day)
        if (start.getDate() !== day)
            start.setTime(start.getTime() + 3600000)
        return start
    }

    function isDate(value) {
        return !!value && typeof value.getFullYear === "function" && !isNaN(value.getTime())
    }

    // Day 0 of the following month is the last day of this one, leap years included. At noon,
    // for a last day whose midnight the clocks skip.
    function daysInMonth(year, month) {
        const last = new Date(2000, 0, 1, 12)
        last.setFullYear(year, month + 1, 0)
        return last.getDate()
    }

    // The same day and time of day in another year; a day the month lacks there becomes its last.
    function inYear(date, year) {
        const moved = new Date(date.getTime())
        const day = Math.min(date.getDate(), daysInMonth(year, date.getMonth()))
        moved.setFullYear(year, date.getMonth(), day)
        return moved
    }

    function loadYear() {
        const given = isDate(currentDate) ? currentDate : new Date()
        const first = minimumYear
        const last = Math.max(first, maximumYear >= 0 ? maximumYear : given.getFullYear())
        const year = Math.min(Math.max(given.getFullYear(), first), last)
        const date = year === given.getFullYear() ? given : inYear(given, year)
        currentDate = date
        yearsModel.clear()
        for (let y = first; y <= last; ++y)
            yearsModel.append({ yearVal: y })
        yearSelector.currentIndex = Math.min(Math.max(year - first, 0), yearsModel.count - 1)
        monthSelector.currentIndex = date.getMonth()
    }

    objectName: "dateTimePick"
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    width: parent ? Math.min(560, Math.max(320, parent.width - 80)) : 560
    height: 360
    padding: 14
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    Material.theme: screenshotMode ? Material.Light : Material.Dark
    Material.accent: panelTheme.accent

    Component.onCompleted: loadYear()

    ForensicPanelTheme {
        id: panelTheme
        screenshotMode: root.screenshotMode
    }

    ListModel {
        id: yearsModel
    }

    T.Overlay.modal: Rectangle {
        color: panelTheme.strongModalOverlay
    }

    background: Rectangle {
        color: panelTheme.surface
        border.width: 1
        border.color: panelTheme.softBorder
        radius: 8
    }

    // The month and year selectors' common look.
    component Selector: ComboBox {
        id: selector

        // The whole row's height is the selector's own.
        topInset: 0
        bottomInset: 0
        leftPadding: 0
        rightPadding: 0
        contentItem: Text {
            leftPadding: 12
            rightPadding: 28
            text: selector.displayText
            font: selector.font
            color: panelTheme.secondaryText
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
        background: Rectangle {
            color: panelTheme.controlSurface
            radius: 6
            border.width: 1
            border.color: selector.hovered ? panelTheme.accent : panelTheme.softBorder
        }
        // The style's list takes its fill from the window rather than from this popup, light
        // under the dark palette's light entries: the list is drawn in the panel palette.
        popup: Popup {
            y: selector.height
            width: selector.width
            height: Math.min(contentItem.implicitHeight + topPadding + bottomPadding, 290)
            padding: 1
            contentItem: ListView {
                clip: true
                implicitHeight: contentHeight
                model: selector.delegateModel
                currentIndex: selector.highlightedIndex
                ScrollIndicator.vertical: ScrollIndicator {}
            }
            background: Rectangle {
                color: panelTheme.controlSurface
                radius: 6
                border.width: 1
                border.color: panelTheme.softBorder
            }
        }
        // Written out: an inline component does not wrap a delegate in a component by itself.
        delegate: Component {
            ItemDelegate {
                id: entry

                required property var model
                required property int index
                readonly property bool current: index === selector.currentIndex

                width: ListView.view.width
                height: 34
                highlighted: index === selector.highlightedIndex
                text: selector.textRole ? model[selector.textRole] : model.modelData
                contentItem: Text {
                    leftPadding: 12 - entry.leftPadding
                    text: entry.text
                    font.bold: entry.current
                    color: entry.current ? panelTheme.accent : panelTheme.secondaryText
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                }
                background: Rectangle {
                    color: entry.highlighted ? panelTheme.hoverSurface : "transparent"
                }
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            // A layout in a layout fills by default; this row keeps its height.
            Layout.fillHeight: false
            Layout.preferredHeight: 42
            spacing: 10

            Selector {
                id: monthSelector
                objectName: "dateTimePickMonth"
                Layout.fillWidth: true
                Layout.fillHeight: true
                model: ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sept", "Oct",
                        "Nov", "Dec"]
                currentIndex: 0
            }

            Selector {
                id: yearSelector
                objectName: "dateTimePickYear"
                Layout.preferredWidth: 130
                Layout.fillHeight: true
                model: yearsModel
                textRole: "yearVal"
                currentIndex: 0
            }
        }

        GridLayout {
            columns: 1
            rowSpacing: 6
            Layout.fillWidth: true
            Layout.fillHeight: true

            DayOfWeekRow {
                objectName: "dateTimePickWeekdays"
                locale: grid.locale
                Layout.fillWidth: true
                delegate: Text {
                    required property string shortName

                    text: shortName
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    color: root.screenshotMode ? panelTheme.mutedText : panelTheme.scrollThumbHover
                }
            }

            MonthGrid {
                id: grid
                objectName: "dateTimePickGrid"
                // Its implicit size follows the size the layout gives it: none is asked for.
                Layout.preferredWidth: 0
                Layout.preferredHeight: 0
                Layout.fillWidth: true
                Layout.fillHeight: true
                month: monthSelector.currentIndex
                year: yearSelector.currentIndex >= 0 && yearSelector.currentIndex < yearsModel.count
                      ? yearsModel.get(yearSelector.currentIndex).yearVal : 2019
                locale: Qt.locale("en_US")
                // Tab goes from the selectors straight to the days.
                focusPolicy: Qt.NoFocus
                onClicked: date => root.selectDate(root.gridDay(date))
                delegate: DayCell {}
            }
        }
    }

    component DayCell: Rectangle {
        id: cell

        required property var model
        readonly property date day: root.gridDay(model.date)
        readonly property bool inMonth: model.month === grid.month
        readonly property bool selected: root.sameDay(day, root.currentDate)
        readonly property bool hovered: hover.hovered

        radius: 6
        color: selected ? (root.screenshotMode ? "#D8D8D8" : panelTheme.accent)
                        : hovered && inMonth ? panelTheme.hoverSurface : "transparent"
        opacity: inMonth ? 1 : 0.4
        border.width: activeFocus ? 2 : 0
        border.color: panelTheme.accent
        activeFocusOnTab: inMonth

        Accessible.role: Accessible.Button
        Accessible.name: day.toLocaleDateString(grid.locale, Locale.LongFormat)
        Accessible.ignored: !inMonth
        Accessible.onPressAction: root.selectDate(day)

        Keys.onPressed: event => {
            if (inMonth && (event.key === Qt.Key_Return || event.key === Qt.Key_Enter
                            || event.key === Qt.Key_Space)) {
                root.selectDate(day)
                event.accepted = true
            }
        }

        HoverHandler {
            id: hover
        }

        Text {
            anchors.centerIn: parent
            text: cell.day.toLocaleDateString(grid.locale, "d")
            color: cell.selected ? panelTheme.accentText : panelTheme.secondaryText
            font.bold: cell.selected || cell.hovered
        }
    }
}
