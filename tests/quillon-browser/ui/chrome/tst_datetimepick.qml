import QtQuick
import QtTest
import ThemeTesting

Rectangle {
    id: root
    width: 1000
    height: 700
    color: "#404040"

    // The item the picker is made in, as its users make it inside one of theirs.
    Item {
        id: host
        width: root.width
        height: root.height
    }

    // What lies under the picker; the modal picker lets no press through to it.
    MouseArea {
        id: underneath
        anchors.fill: parent
        property int presses: 0
        onPressed: ++presses
    }

    // A field of the web archive search panel, which writes the chosen day into it, and the
    // picker it made for it (null once destroyed).
    property string archiveField: ""
    property var archivePicker: null

    // 10 February 2023: a Wednesday 1 February, so the grid runs from 29 January to 11 March.
    readonly property date february: new Date(2023, 1, 10, 9, 30)

    ThemeCase {
        id: pickCase
        name: "DateTimePick"

        property var chosen: []

        function init() {
            chosen = []
            underneath.presses = 0
            host.x = 0
            host.width = root.width
            host.height = root.height
            mouseMove(root, 2, 2)
        }

        function make(properties) {
            const component = Qt.createComponent("qrc:/DateTimePick.qml")
            compare(component.status, Component.Ready, component.errorString())
            const picker = createTemporaryObject(component, host, properties || {})
            verify(picker, "the picker was made")
            picker.ok.connect(date => chosen.push(date))
            return picker
        }

        function openPicker(picker) {
            picker.open()
            tryCompare(picker, "opened", true)
            return picker
        }

        function part(picker, name) {
            const found = findChild(picker.contentItem, name)
            verify(found, name)
            return found
        }

        function years(picker) {
            const model = part(picker, "dateTimePickYear").model
            let list = []
            for (let i = 0; i < model.count; ++i)
                list.push(model.get(i).yearVal)
            return list
        }

        function yearRange(first, last) {
            let list = []
            for (let y = first; y <= last; ++y)
                list.push(y)
            return list
        }

        function childrenOf(item) {
            let list = []
            for (let i = 0; i < item.children.length; ++i)
                list.push(item.children[i])
            return list
        }

        function cells(picker) {
            const grid = part(picker, "dateTimePickGrid")
            return childrenOf(grid.contentItem).filter(c => c.inMonth !== undefined)
        }

        // Whether the grid's own year, month and day of a cell are the date's local ones, whatever
        // the zone the cell's date would be read in.
        function isDayOf(cell, date) {
            return cell.model.year === date.getFullYear() && cell.model.month === date.getMonth()
                   && cell.model.day === date.getDate()
        }

        function cellOf(picker, date) {
            const found = cells(picker).filter(c => isDayOf(c, date))
            compare(found.length, 1, "one cell for " + date)
            return found[0]
        }

        // The text of the day number a cell shows.
        function numberOf(cell) {
            return cell.children[cell.children.length - 1]
        }

        function shownMonth(picker) {
            const grid = part(picker, "dateTimePickGrid")
            return [grid.year, grid.month, part(picker, "dateTimePickYear").currentText,
                    part(picker, "dateTimePickMonth").currentText]
        }

        function selectedDays(picker) {
            return cells(picker).filter(c => c.selected).map(c => c.model.day)
        }

        function expectChosen(picker, date) {
            tryCompare(picker, "visible", false)
            compare(chosen.length, 1, "one day chosen")
            verify(picker.sameDay(chosen[0], date), chosen[0] + " is " + date)
        }

        // Made between the two instants: its day is theirs unless midnight fell between them.
        function expectNow(picker, before, after) {
            verify(picker.currentDate >= before && picker.currentDate <= after,
                   String(picker.currentDate))
            const now = picker.currentDate
            compare(years(picker), yearRange(1970, now.getFullYear()))
            compare(shownMonth(picker).slice(0, 2), [now.getFullYear(), now.getMonth()])
            compare(selectedDays(picker), [now.getDate()])
            verify(cellOf(picker, now).selected, "today highlighted")
        }

        function test_createdWithoutProperties() {
            const before = new Date()
            const picker = openPicker(make())
            expectNow(picker, before, new Date())
            keep(grabScene(), "datetimepick-default.png")
        }

        function test_initialDates_data() {
            const now = new Date()
            const utcYear = now.getUTCFullYear()
            const noon = new Date(now.getUTCFullYear(), now.getUTCMonth(), now.getUTCDate(), 12)
            return [
                { tag: "inside the range", given: { currentDate: new Date(2001, 6, 4, 8, 15) },
                  date: new Date(2001, 6, 4, 8, 15), years: yearRange(1970, 2001),
                  shown: [2001, 6, "2001", "Jul"] },
                { tag: "before the first year",
                  given: { currentDate: new Date(1965, 2, 15, 10, 20) },
                  date: new Date(1970, 2, 15, 10, 20), years: [1970],
                  shown: [1970, 2, "1970", "Mar"] },
                { tag: "leap day after the last year",
                  given: { currentDate: new Date(2024, 1, 29, 13, 45, 30, 250), maximumYear: 2023 },
                  date: new Date(2023, 1, 28, 13, 45, 30, 250), years: yearRange(1970, 2023),
                  shown: [2023, 1, "2023", "Feb"] },
                { tag: "last day of a month after the last year",
                  given: { currentDate: new Date(2025, 2, 31, 10), maximumYear: 2024 },
                  date: new Date(2024, 2, 31, 10), years: yearRange(1970, 2024),
                  shown: [2024, 2, "2024", "Mar"] },
                { tag: "maximum below minimum",
                  given: { currentDate: new Date(2010, 8, 5, 7), minimumYear: 2000,
                           maximumYear: 1990 },
                  date: new Date(2000, 8, 5, 7), years: [2000], shown: [2000, 8, "2000", "Sept"] },
                { tag: "the archive panel's range",
                  given: { currentDate: noon, minimumYear: 1996, maximumYear: utcYear },
                  date: noon, years: yearRange(1996, utcYear),
                  shown: [noon.getFullYear(), noon.getMonth()] },
            ]
        }
        function test_initialDates(data) {
            const picker = openPicker(make(data.given))
            compare(years(picker), data.years)
            compare(picker.currentDate.getTime(), data.date.getTime(), String(picker.currentDate))
            compare(shownMonth(picker).slice(0, data.shown.length), data.shown)
            compare(selectedDays(picker), [data.date.getDate()])
        }

        function test_notADateIsNow_data() {
            return [{ tag: "text", value: "10 May 2026" }, { tag: "number", value: 12 },
                    { tag: "invalid date", value: new Date(NaN) }, { tag: "null", value: null },
                    { tag: "object", value: ({ year: 2001 }) }]
        }
        function test_notADateIsNow(data) {
            const before = new Date()
            const picker = openPicker(make({ currentDate: data.value }))
            expectNow(picker, before, new Date())
        }

        function test_dimmedNextMonthDaySelects() {
            const picker = openPicker(make({ currentDate: root.february }))
            const third = cellOf(picker, new Date(2023, 2, 3))
            verify(!third.inMonth)
            compare(third.opacity, 0.4)
            mouseClick(third)
            expectChosen(picker, new Date(2023, 2, 3))
            verify(picker.sameDay(picker.currentDate, root.february), "selection moves nothing")
        }

        // Six weeks from the last Sunday before the first, a whole week before a first that is a
        // Sunday: the numbers shown are the calendar's in every zone, and the day clicked is
        // handed out as the first instant of that local day.
        function test_shownNumbersAreTheCalendarDays_data() {
            return [
                { tag: "February 2023", month: new Date(2023, 1, 10, 9, 30), before: [29, 31],
                  days: 28, click: 15, name: "Wednesday, February 15, 2023" },
                { tag: "February of a leap year", month: new Date(2024, 1, 29, 23, 30),
                  before: [28, 31], days: 29, click: 29, name: "Thursday, February 29, 2024" },
                { tag: "month beginning on a Sunday", month: new Date(2019, 8, 1, 0, 15),
                  before: [25, 31], days: 30, click: 15, name: "Sunday, September 15, 2019" },
                { tag: "day whose midnight Chile skips", month: new Date(2019, 8, 20),
                  before: [25, 31], days: 30, click: 8, name: "Sunday, September 8, 2019" },
                { tag: "first month of a year", month: new Date(2000, 0, 1, 12), before: [26, 31],
                  days: 31, click: 1, name: "Saturday, January 1, 2000" },
                { tag: "last day of a year", month: new Date(1999, 11, 31, 18), before: [28, 30],
                  days: 31, click: 31, name: "Friday, December 31, 1999" },
            ]
        }
        function test_shownNumbersAreTheCalendarDays(data) {
            const picker = openPicker(make({ currentDate: data.month }))
            const lead = yearRange(data.before[0], data.before[1])
            const days = yearRange(1, data.days)
            const expected = lead.concat(days, yearRange(1, 42 - lead.length - days.length))
            const all = cells(picker)
            compare(all.map(c => numberOf(c).text), expected.map(String))
            compare(all.map(c => c.inMonth),
                    expected.map((d, i) => i >= lead.length && i < lead.length + days.length))
            const selected = all.filter(c => c.selected)
            compare(selected.map(c => numberOf(c).text), [String(data.month.getDate())])
            const cell = all.filter(c => c.inMonth && numberOf(c).text === String(data.click))[0]
            compare(cell.Accessible.name, data.name)
            keep(grabScene(), "datetimepick-days-" + data.tag.replace(/ /g, "-") + ".png")
            mouseClick(cell)
            const day = new Date(data.month.getFullYear(), data.month.getMonth(), data.click, 12)
            expectChosen(picker, day)
            const before = new Date(chosen[0].getTime() - 1)
            verify(!picker.sameDay(before, day), chosen[0] + " begins the day")
        }

        function test_dismissedWithoutOk_data() {
            return [{ tag: "Escape", dismiss: () => keyClick(Qt.Key_Escape) },
                    { tag: "press outside", dismiss: () => mouseClick(root, 10, 10) }]
        }
        function test_dismissedWithoutOk(data) {
            const picker = openPicker(make({ currentDate: root.february }))
            verify(picker.activeFocus, "the opened picker has the keyboard")
            data.dismiss()
            tryCompare(picker, "visible", false)
            compare(chosen.length, 0)
            compare(underneath.presses, 0, "nothing behind the picker took the press")
        }

        // As the archive search panel uses it: made and opened on demand, its day written into
        // the field, destroyed when it has closed.
        function test_madeAndDestroyedByItsUser() {
            failOnWarning(/.*/)
            const component = Qt.createComponent("qrc:/DateTimePick.qml")
            const picker = component.createObject(host, {
                currentDate: new Date(2023, 1, 10, 12), minimumYear: 1996,
                maximumYear: new Date().getUTCFullYear() })
            const pad = n => (n < 10 ? "0" : "") + n
            picker.ok.connect(date => root.archiveField = date.getFullYear() + "-"
                                                            + pad(date.getMonth() + 1) + "-"
                                                            + pad(date.getDate()))
            picker.closed.connect(() => picker.destroy())
            root.archivePicker = picker
            openPicker(picker)
            mouseClick(cellOf(picker, new Date(2023, 1, 14)))
            compare(root.archiveField, "2023-02-14")
            tryVerify(() => root.archivePicker === null, 5000, "destroyed after closing")
        }

        // The year list and the selectors stay as they were built; the highlight follows.
        function test_laterChangesMoveOnlyTheHighlight() {
            const picker = openPicker(make({ currentDate: root.february }))
            picker.minimumYear = 2020
            picker.maximumYear = 2021
            picker.currentDate = new Date(2023, 1, 20)
            compare(years(picker), yearRange(1970, 2023))
            compare(shownMonth(picker), [2023, 1, "2023", "Feb"])
            compare(selectedDays(picker), [20])
        }

        // Tabs until the focus comes to a day it reached before; the days reached in order.
        function tabThroughDays() {
            let reached = []
            for (let i = 0; i < 100; ++i) {
                keyClick(Qt.Key_Tab)
                const item = root.Window.activeFocusItem
                if (item && item.inMonth !== undefined) {
                    if (reached.indexOf(item) >= 0)
                        break
                    reached.push(item)
                }
            }
            return reached
        }

        function test_tabReachesOnlyTheShownMonth() {
            const picker = openPicker(make({ currentDate: root.february }))
            const reached = tabThroughDays()
            compare(reached.map(c => c.inMonth), new Array(28).fill(true))
            compare(reached.map(c => c.model.day), yearRange(1, 28))
            const focused = root.Window.activeFocusItem
            verify(focused.inMonth, "the selectors led back into the month")
            const image = grabScene()
            keep(image, "datetimepick-focus.png")
            // The cells are not on whole pixels: one of the ring's two columns is whole.
            expectColourIn(image, focused, Qt.rect(0, focused.height / 2, 3, 1), "#F9C712",
                           "focus ring")
            expectPixel(image, focused, 4, focused.height / 2, "#071426", "inside the ring")
            compare(chosen.length, 0)
        }

        // The day of the month of the focused day of the shown month, else 0.
        function focusedDay() {
            const item = root.Window.activeFocusItem
            return item && item.inMonth ? item.model.day : 0
        }

        function test_keySelectsTheFocusedDay_data() {
            return [{ tag: "Space", key: Qt.Key_Space }, { tag: "Return", key: Qt.Key_Return },
                    { tag: "Enter", key: Qt.Key_Enter }]
        }
        function test_keySelectsTheFocusedDay(data) {
            const picker = openPicker(make({ currentDate: root.february }))
            for (let i = 0; i < 100 && focusedDay() !== 14; ++i)
                keyClick(Qt.Key_Tab)
            compare(focusedDay(), 14)
            keyClick(Qt.Key_Left)
            verify(picker.opened, "other keys select nothing")
            keyClick(data.key)
            expectChosen(picker, new Date(2023, 1, 14))
        }

        function test_otherMonthChosenInTheSelector_data() {
            return [{ tag: "March shows 27 February dimmed", month: 2, selected: [27] },
                    { tag: "January ends before it", month: 0, selected: [] },
                    { tag: "June in the white palette", month: 5, selected: [], white: true }]
        }
        function test_otherMonthChosenInTheSelector(data) {
            const picker = openPicker(make({ currentDate: new Date(2023, 1, 27, 18),
                                             screenshotMode: !!data.white }))
            const selector = part(picker, "dateTimePickMonth")
            mouseClick(selector)
            tryCompare(selector.popup, "opened", true)
            // The list opens at the current month: an entry above it is scrolled to first.
            selector.popup.contentItem.positionViewAtIndex(data.month, ListView.Contain)
            const entry = selector.popup.contentItem.itemAtIndex(data.month)
            verify(entry, "entry " + data.month)
            const list = grabScene()
            keep(list, "datetimepick-month-list-" + data.month + ".png")
            const colours = data.white ? ["#FFFFFF", "#111111"] : ["#10233C", "#D8E5F7"]
            const other = selector.popup.contentItem.itemAtIndex(data.month === 0 ? 3 : 0)
            expectPixel(list, other, 4, other.height / 2, colours[0], "list fill")
            expectTextColour(list, other, Qt.rect(0, 0, other.width, other.height), colours[1],
                             "entry")
            mouseClick(entry)
            tryCompare(selector.popup, "visible", false)
            compare(shownMonth(picker).slice(0, 2), [2023, data.month])
            compare(selectedDays(picker), data.selected)
            verify(picker.opened)
            compare(chosen.length, 0)
            keep(grabScene(), "datetimepick-month-" + data.month + ".png")
        }

        function test_weekStartsOnSundayUnderAnotherLocale() {
            compare(Qt.locale().name, "de_DE", "the default locale is another one")
            const picker = openPicker(make({ currentDate: root.february }))
            const row = part(picker, "dateTimePickWeekdays")
            const labels = childrenOf(row.contentItem).filter(c => c.text !== undefined)
            compare(labels.map(l => l.text), ["Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"])
            verify(labels.every(l => l.font.bold), "bold labels")
            const first = cells(picker)[0]
            verify(isDayOf(first, new Date(2023, 0, 29)), "the Sunday before the first")
            compare(first.Accessible.name, "Sunday, January 29, 2023")
            verify(first.Accessible.ignored, "a dimmed day is not offered to accessibility")
            const tenth = cellOf(picker, root.february)
            compare(tenth.Accessible.name, "Friday, February 10, 2023")
            compare(tenth.Accessible.role, Accessible.Button)
            verify(!tenth.Accessible.ignored)
        }

        function test_geometry_data() {
            return [{ tag: "parent 300 px", width: 300, height: 500, popupWidth: 320 },
                    { tag: "parent 1000 px", width: 1000, height: 700, popupWidth: 560 },
                    { tag: "parent 500 px", width: 500, height: 400, popupWidth: 420 }]
        }
        function test_geometry(data) {
            // Away from the window's edges, where the popup would be pushed inside.
            host.x = 100
            host.width = data.width
            host.height = data.height
            const picker = openPicker(make({ currentDate: root.february }))
            compare(Qt.size(picker.width, picker.height), Qt.size(data.popupWidth, 360))
            compare(Qt.point(picker.x, picker.y),
                    Qt.point(Math.round((data.width - data.popupWidth) / 2),
                             Math.round((data.height - 360) / 2)))
            compare(picker.padding, 14)
            const month = part(picker, "dateTimePickMonth")
            const year = part(picker, "dateTimePickYear")
            compare([month.width, month.height, year.width, year.height],
                    [data.popupWidth - 28 - 10 - 130, 42, 130, 42])
            compare(year.x - month.x - month.width, 10)
            keep(grabScene(), "datetimepick-" + data.tag.replace(/ /g, "-") + ".png")
        }

        function test_withoutParentItIs560Wide() {
            const component = Qt.createComponent("qrc:/DateTimePick.qml")
            const picker = createTemporaryObject(component, null)
            compare(picker.parent, null)
            compare(Qt.size(picker.width, picker.height), Qt.size(560, 360))
        }

        function test_palettes_data() {
            const dark = { surface: "#071426", border: "#315783", selected: "#F9C712",
                           selectedText: "#06111F", dayText: "#D8E5F7", weekday: "#7FA2D0",
                           selector: "#10233C", overlay: over(root.color, "#9906111F") }
            const white = { surface: "#FFFFFF", border: "#000000", selected: "#D8D8D8",
                            selectedText: "#000000", dayText: "#111111", weekday: "#333333",
                            selector: "#FFFFFF", overlay: root.color }
            return [{ tag: "dark", screenshot: false, colours: dark },
                    { tag: "white", screenshot: true, colours: white },
                    { tag: "switched to white while open", screenshot: false, switchTo: true,
                      colours: white }]
        }
        function test_palettes(data) {
            const picker = openPicker(make({ currentDate: root.february,
                                             screenshotMode: data.screenshot }))
            if (data.switchTo)
                picker.screenshotMode = true
            const colours = data.colours
            const image = grabScene()
            keep(image, "datetimepick-" + data.tag.replace(/ /g, "-") + ".png")
            const frame = picker.background
            expectPixel(image, frame, 5, frame.height / 2, colours.surface, "surface")
            expectPixel(image, frame, 0, frame.height / 2, colours.border, "border")
            expectPixel(image, root, 5, 5, colours.overlay, "overlay")
            const month = part(picker, "dateTimePickMonth")
            expectPixel(image, month, 4, month.height / 2, colours.selector, "selector")
            expectPixel(image, month, 0, month.height / 2, colours.border, "selector border")
            expectTextColour(image, month, Qt.rect(12, 0, 40, month.height), colours.dayText,
                             "selector text")
            const tenth = cellOf(picker, root.february)
            expectPixel(image, tenth, 4, tenth.height / 2, colours.selected, "selected day")
            expectTextColour(image, tenth, Qt.rect(0, 0, tenth.width, tenth.height),
                             colours.selectedText, "selected day's number")
            const eleventh = cellOf(picker, new Date(2023, 1, 11))
            expectTextColour(image, eleventh, Qt.rect(0, 0, eleventh.width, eleventh.height),
                             colours.dayText, "day number")
            const weekdays = part(picker, "dateTimePickWeekdays")
            expectTextColour(image, weekdays, Qt.rect(0, 0, weekdays.width, weekdays.height),
                             colours.weekday, "weekday labels")
        }

        function test_hover_data() {
            return [{ tag: "day of the month", day: new Date(2023, 1, 15), fill: "#284A79" },
                    { tag: "dimmed day", day: new Date(2023, 2, 2), fill: "#071426" }]
        }
        function test_hover(data) {
            const picker = openPicker(make({ currentDate: root.february }))
            const cell = cellOf(picker, data.day)
            mouseMove(cell, 4, 4)
            mouseMove(cell, 5, 5)
            tryCompare(cell, "hovered", true)
            const image = grabScene()
            keep(image, "datetimepick-hover-" + data.tag.replace(/ /g, "-") + ".png")
            expectPixel(image, cell, 4, cell.height / 2, data.fill, "fill")
            verify(numberOf(cell).font.bold, "bold number")
            const month = part(picker, "dateTimePickMonth")
            mouseMove(month, 20, 20)
            mouseMove(month, 21, 21)
            tryCompare(month, "hovered", true)
            expectPixel(grabScene(), month, 0, month.height / 2, "#F9C712", "hovered selector")
            compare(chosen.length, 0)
        }
    }
}
