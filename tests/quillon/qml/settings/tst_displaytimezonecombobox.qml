import QtQuick
import QtTest
import ThemeTesting
import "qrc:/" as QuillonUi

Rectangle {
    id: root
    width: 560
    height: 420
    color: "#10233C"

    readonly property string longName: "(UTC+05:45) Kathmandu - Nepal Standard Time as the"
        + " investigator's own office names it, longer than the field is wide"

    // Stands for the settings window's tab: hiding it hides the chooser.
    Item {
        id: page
        anchors.fill: parent
    }

    Component {
        id: chooserComponent
        QuillonUi.DisplayTimeZoneComboBox {
            x: 40
            y: 90
            width: 400
            height: QuillonUi.Style.settingsControlHeight
        }
    }

    // A settings object of the test's own: the list it is given, each load of
    // it counted.
    Component {
        id: countingComponent
        QtObject {
            property string displayTimeZone: "UTC"
            property int loads: 0
            property var zones: [
                { id: "UTC", name: "(UTC+00:00) UTC", aliases: ["Etc/UTC", "Etc/GMT"] },
                { id: "system", name: "(UTC+01:00) System time (Europe/Berlin)" },
                { id: "Europe/Berlin", name: "(UTC+01:00) Berlin - Central European Time",
                  aliases: ["Europe/Rome", "Europe/Zurich"], offsetSeconds: 3600 },
                { id: "Europe/Zurich", name: "(UTC+01:00) Zurich, listed twice" },
                { id: "Asia/Kathmandu", name: root.longName },
                { id: "Asia/Kathmandu", name: "(UTC+05:45) Kathmandu, listed twice" }
            ]

            function displayTimeZones() {
                ++loads
                return zones
            }
        }
    }

    SignalSpy {
        id: appliedSpy
        signalName: "selectionApplied"
    }

    SignalSpy {
        id: zoneChangedSpy
        signalName: "displayTimeZoneChanged"
    }

    function slug(tag) {
        return tag.replace(/[ ,:()]+/g, "-")
    }

    ThemeCase {
        id: testCase
        name: "DisplayTimeZoneComboBox"

        property var chooser: null
        // The reload cases' settings and the ones that replace them.
        property var settings: null
        property var other: null

        function init() {
            failOnWarning(/.*/)
            page.visible = true
            configuration.displayTimeZone = "UTC"
            moveAway()
        }

        function moveAway() {
            mouseMove(root, 10 + Math.random() * 10, 390 + Math.random() * 10)
        }

        function make(settings) {
            chooser = createTemporaryObject(chooserComponent, page, { settings: settings })
            verify(chooser)
            appliedSpy.target = chooser
            appliedSpy.clear()
            return chooser
        }

        function counting(properties) {
            const settings = createTemporaryObject(countingComponent, root, properties || {})
            verify(settings)
            return settings
        }

        function childNamed(name) {
            for (let i = 0; i < chooser.data.length; ++i) {
                if (chooser.data[i].objectName === name)
                    return chooser.data[i]
            }
            fail("no " + name)
        }

        function timer() {
            return childNamed("timeZoneRefreshTimer")
        }

        function toolTip() {
            return childNamed("timeZoneToolTip")
        }

        function list() {
            return chooser.popup.contentItem
        }

        function openByPointer() {
            mouseClick(chooser, 60, chooser.height / 2)
            tryCompare(chooser.popup, "opened", true)
        }

        function closeList() {
            keyClick(Qt.Key_Escape)
            tryCompare(chooser.popup, "visible", false)
        }

        function selectedId() {
            return chooser.currentIndex < 0 ? "" : chooser.model[chooser.currentIndex].id
        }

        function indexOfId(id) {
            for (let i = 0; i < chooser.model.length; ++i) {
                if (chooser.model[i].id === id)
                    return i
            }
            fail("no entry " + id)
        }

        // The real settings: the entry a stored value selects, at the start
        // and when another part of the program sets it.
        function test_selectsFromConfiguration_data() {
            const rows = [
                { tag: "the id UTC", zone: "UTC", id: "UTC", index: 0,
                  name: "(UTC+00:00) UTC" },
                { tag: "an alias of UTC", zone: "Etc/UTC", id: "UTC", index: 0,
                  name: "(UTC+00:00) UTC" },
                { tag: "the system zone", zone: "system", id: "system", index: 1,
                  name: /^\(UTC\+0[12]:00\) System time \(Europe\/Berlin\)$/ },
                { tag: "an IANA zone of a Windows zone", zone: "Europe/Rome", id: "Europe/Rome",
                  laterId: "Europe/Berlin",
                  name: "(UTC+01:00) Berlin - Central European Standard Time" },
                { tag: "an offset no Windows zone lists", zone: "UTC+05:30", id: "UTC+05:30",
                  name: "(UTC+05:30) Coordinated Universal Time +05:30" },
                { tag: "not a zone, stored as UTC", zone: "Nowhere/Atlantis", id: "UTC",
                  index: 0, name: "(UTC+00:00) UTC" }
            ]
            let table = []
            for (const row of rows) {
                table.push(Object.assign({}, row, { tag: row.tag + " at the start" }))
                table.push(Object.assign({}, row, { tag: row.tag + " from elsewhere",
                                                    later: true }))
            }
            return table
        }

        function test_selectsFromConfiguration(data) {
            if (!data.later)
                configuration.displayTimeZone = data.zone
            make(configuration)
            if (data.later) {
                compare(chooser.displayText, "(UTC+00:00) UTC")
                configuration.displayTimeZone = data.zone
            }
            const stored = configuration.displayTimeZone
            verify(chooser.currentIndex >= 0, "an entry selected")
            if (data.index !== undefined)
                compare(chooser.currentIndex, data.index)
            // Set later, an alias of the list already loaded selects its entry.
            compare(selectedId(), data.later && data.laterId ? data.laterId : data.id)
            if (data.name instanceof RegExp)
                verify(data.name.test(chooser.displayText), chooser.displayText)
            else
                compare(chooser.displayText, data.name)
            compare(configuration.displayTimeZone, stored, "selecting writes nothing")
            keep(grabScene(), "timezone-selects-" + root.slug(data.tag) + ".png")
        }

        // The real list, over a hundred zones, opens scrolled to the
        // selected one, which it highlights whole.
        function test_realListOpensOnSelection() {
            configuration.displayTimeZone = "Asia/Kathmandu"
            make(configuration)
            verify(chooser.count > 100)
            const selected = chooser.currentIndex
            verify(selected > 50, "far down the list: " + selected)
            openByPointer()
            compare(chooser.popup.height, 240)
            tryCompare(chooser, "highlightedIndex", selected)
            const row = list().itemAtIndex(selected)
            verify(row, "the selected row is made")
            const top = row.mapToItem(list(), 0, 0).y
            verify(top >= 0 && top + row.height <= list().height,
                   "the selected row shows whole at " + top)
            compare(row.contentItem.text, chooser.displayText)
            const image = grabScene()
            keep(image, "timezone-real-list-open.png")
            expectComboRow(image, row, true, "the selected row")
            closeList()
        }

        function test_firstOfTwoMatches_data() {
            return [
                { tag: "an alias before an id", zone: "Europe/Zurich", index: 2 },
                { tag: "the same id twice", zone: "Asia/Kathmandu", index: 4 }
            ]
        }

        function test_firstOfTwoMatches(data) {
            make(counting({ displayTimeZone: data.zone }))
            compare(chooser.currentIndex, data.index)
            compare(chooser.displayText, chooser.model[data.index].name)
        }

        function test_unmatchedLeavesNothingSelected() {
            const settings = counting({ displayTimeZone: "Antarctica/Troll" })
            make(settings)
            compare(chooser.count, 6)
            compare(chooser.currentIndex, -1)
            compare(chooser.displayText, "")
            keep(grabScene(), "timezone-unmatched.png")
        }

        // A pick by the user writes the entry's id to the real settings; the
        // signal comes after the write.
        function test_pick_data() {
            return [
                { tag: "another entry by the pointer", start: "UTC", pick: "Europe/Berlin",
                  by: "pointer", changes: 1 },
                { tag: "the next entry by the down key on the closed field", start: "UTC",
                  pick: "system", by: "down", changes: 1 },
                { tag: "an entry by the keys in the open list", start: "UTC", pick: "system",
                  by: "list keys", changes: 1 },
                { tag: "the entry already selected", start: "Europe/Berlin",
                  pick: "Europe/Berlin", by: "pointer", changes: 0 },
                { tag: "the entry an alias selected", start: "Etc/UTC", pick: "UTC",
                  by: "pointer", changes: 1 }
            ]
        }

        function test_pick(data) {
            configuration.displayTimeZone = data.start
            make(configuration)
            zoneChangedSpy.target = configuration
            zoneChangedSpy.clear()
            let storedAtSignal = []
            const record = () => storedAtSignal.push(configuration.displayTimeZone)
            chooser.selectionApplied.connect(record)
            const index = indexOfId(data.pick)
            if (data.by === "pointer") {
                chooseByMouse(chooser, index)
            } else if (data.by === "down") {
                chooser.forceActiveFocus()
                keyClick(Qt.Key_Down)
            } else {
                chooser.forceActiveFocus()
                keyClick(Qt.Key_Space)
                tryCompare(chooser.popup, "opened", true)
                keyClick(Qt.Key_Down)
                keyClick(Qt.Key_Return)
                tryCompare(chooser.popup, "visible", false)
            }
            tryCompare(appliedSpy, "count", 1)
            compare(storedAtSignal, [data.pick])
            compare(configuration.displayTimeZone, data.pick)
            compare(zoneChangedSpy.count, data.changes)
            compare(selectedId(), data.pick)
            compare(chooser.currentIndex, index)
            keep(grabScene(), "timezone-pick-" + root.slug(data.tag) + ".png")
            chooser.selectionApplied.disconnect(record)
        }

        // Closing the list without a choice is no pick.
        function test_noPickWithoutChoice() {
            make(configuration)
            openByPointer()
            closeList()
            mouseClick(root, 500, 20)
            compare(appliedSpy.count, 0)
            compare(configuration.displayTimeZone, "UTC")
        }

        function test_pickIgnored_data() {
            return [
                { tag: "without settings", settings: false, index: 0 },
                { tag: "before the list", settings: true, index: -1 },
                { tag: "past the list", settings: true, index: 6 }
            ]
        }

        // The base control emits activated only for the user's choices: sent
        // here as it would be.
        function test_pickIgnored(data) {
            const settings = counting({ displayTimeZone: "system" })
            make(settings)
            if (!data.settings)
                chooser.settings = null
            chooser.activated(data.index)
            compare(appliedSpy.count, 0)
            compare(settings.displayTimeZone, "system")
        }

        // Each occasion reloads the list from the settings once; the others
        // not at all.
        function test_reloads_data() {
            return [
                { tag: "completion, settings given before it", act: () => {}, loads: 1 },
                { tag: "settings changed once ready", loads: 1, replaced: true,
                  act: () => testCase.chooser.settings = testCase.other },
                { tag: "shown again", loads: 2,
                  act: () => { page.visible = false; page.visible = true } },
                { tag: "hidden", loads: 1, act: () => page.visible = false },
                { tag: "list opened by the pointer", loads: 2,
                  act: () => testCase.openByPointer() },
                { tag: "list opened by the space key", loads: 2,
                  act: () => {
                      testCase.chooser.forceActiveFocus()
                      testCase.keyClick(Qt.Key_Space)
                      testCase.tryCompare(testCase.chooser.popup, "opened", true)
                  } },
                { tag: "list opened and closed", loads: 2,
                  act: () => { testCase.openByPointer(); testCase.closeList() } },
                { tag: "an unmatched change from elsewhere", loads: 2, selected: -1,
                  act: () => testCase.settings.displayTimeZone = "Asia/Tokyo" },
                { tag: "a matched change from elsewhere", loads: 1, selected: 2,
                  act: () => testCase.settings.displayTimeZone = "Europe/Rome" },
                { tag: "a change to the first entry from elsewhere", loads: 1, selected: 0,
                  act: () => testCase.settings.displayTimeZone = "UTC" },
                { tag: "the minute's timer", loads: 2, act: () => testCase.timer().triggered() }
            ]
        }

        function test_reloads(data) {
            settings = counting({ displayTimeZone: "system" })
            other = counting({ displayTimeZone: "Europe/Berlin" })
            make(settings)
            verify(chooser.ready)
            compare(settings.loads, 1, "completion loads once")
            data.act()
            compare((data.replaced ? other : settings).loads, data.loads)
            if (data.replaced) {
                compare(settings.loads, 1, "the former settings are left alone")
                compare(chooser.displayText, "(UTC+01:00) Berlin - Central European Time")
            }
            // A reload finds the selection again.
            const selected = data.selected !== undefined ? data.selected : data.replaced ? 2 : 1
            compare(chooser.currentIndex, selected)
            keep(grabScene(), "timezone-reloads-" + root.slug(data.tag) + ".png")
            if (chooser.popup.visible)
                closeList()
        }

        // A reload shows what the settings offer now: the names of a list
        // opened later, the selection following.
        function test_reloadShowsNewNames() {
            const settings = counting({ displayTimeZone: "Europe/Berlin" })
            make(settings)
            let zones = settings.zones.slice()
            zones[2] = { id: "Europe/Berlin", name: "(UTC+02:00) Berlin - summer time" }
            zones.unshift({ id: "Etc/GMT-14", name: "(UTC+14:00) Kiritimati" })
            settings.zones = zones
            compare(chooser.displayText, "(UTC+01:00) Berlin - Central European Time",
                    "nothing reloaded yet")
            openByPointer()
            compare(chooser.currentIndex, 3)
            compare(chooser.displayText, "(UTC+02:00) Berlin - summer time")
            compare(list().itemAtIndex(3).contentItem.text, "(UTC+02:00) Berlin - summer time")
            keep(grabScene(), "timezone-reloaded-names.png")
            closeList()
        }

        // The minute's reload runs only while the closed list is on screen.
        function test_timerRunning() {
            make(counting())
            const refresh = timer()
            compare(refresh.interval, 60000)
            verify(refresh.repeat)
            verify(refresh.running, "closed and shown")
            openByPointer()
            verify(!refresh.running, "list open")
            closeList()
            verify(refresh.running, "closed again")
            page.visible = false
            verify(!refresh.running, "hidden")
            page.visible = true
            verify(refresh.running, "shown again")
        }

        function test_nullSettings_data() {
            return [
                { tag: "from the start", late: false },
                { tag: "after completion", late: true }
            ]
        }

        function test_nullSettings(data) {
            const settings = counting({ displayTimeZone: "system" })
            make(data.late ? settings : null)
            if (data.late) {
                compare(chooser.currentIndex, 1)
                chooser.settings = null
            }
            compare(chooser.count, 0)
            compare(chooser.currentIndex, -1)
            compare(chooser.displayText, "")
            openByPointer()
            compare(list().count, 0)
            keep(grabScene(), "timezone-null-settings-" + root.slug(data.tag) + ".png")
            closeList()
            // Shown again, the list stays empty.
            page.visible = false
            page.visible = true
            compare(chooser.count, 0)
        }

        // The closed field cuts a long name; the list wraps it whole and the
        // tool tip shows it whole, after its delay.
        function test_longName() {
            make(counting({ displayTimeZone: "Asia/Kathmandu" }))
            compare(chooser.displayText, root.longName)
            verify(chooser.contentItem.truncated, "the closed field cuts the name off")
            mouseMove(chooser, 60, chooser.height / 2)
            tryCompare(chooser, "hovered", true)
            const tip = toolTip()
            compare(tip.delay, 700)
            tryCompare(tip, "visible", true)
            tryCompare(tip, "opened", true)
            compare(tip.text, root.longName)
            const tipText = tip.contentItem.item
            compare(tipText.text, root.longName)
            verify(!tipText.truncated)
            verify(tipText.lineCount > 1, "the tip wraps the name")
            keep(grabScene(), "timezone-long-name-tooltip.png")

            openByPointer()
            verify(!tip.visible, "no tip over the open list")
            const row = list().itemAtIndex(4)
            compare(row.objectName, "timeZoneOption")
            compare(row.width, list().width)
            const label = row.contentItem
            compare(label.text, root.longName)
            verify(label.lineCount > 1, "wrapped over " + label.lineCount + " lines")
            verify(!label.truncated)
            verify(row.height > 34)
            compare(row.height, label.implicitHeight + 12)
            compare([row.leftPadding, row.rightPadding, row.topPadding, row.bottomPadding],
                    [12, 12, 6, 6])
            compare(label.font.pixelSize, QuillonUi.Style.controlTextPixelSize)
            compare(list().contentY, 0, "the short list shows whole, from its first row")
            compare(chooser.popup.height, list().contentHeight + 2)
            // The short names keep the row's least height.
            compare(list().itemAtIndex(0).height, 34)
            const next = list().itemAtIndex(5)
            verify(next.mapToItem(list(), 0, 0).y >= row.mapToItem(list(), 0, 0).y + row.height,
                   "the next row below the whole name")
            keep(grabScene(), "timezone-long-name-list.png")
            closeList()
        }

        // Opened by the keys under a resting pointer, the list takes the
        // tip's place; closed again, the tip comes back over the field.
        function test_toolTipGivesWayToList() {
            make(counting({ displayTimeZone: "Asia/Kathmandu" }))
            chooser.forceActiveFocus()
            mouseMove(chooser, 60, chooser.height / 2)
            const tip = toolTip()
            tryCompare(tip, "visible", true)
            keyClick(Qt.Key_Space)
            tryCompare(chooser.popup, "opened", true)
            tryCompare(tip, "visible", false)
            verify(chooser.hovered, "the pointer is still over the field")
            keep(grabScene(), "timezone-tooltip-list-open.png")
            closeList()
            tryCompare(tip, "visible", true)
        }

        // Zone names are text: markup shows as it stands.
        function test_markupShownAsText() {
            const settings = counting({ displayTimeZone: "x" })
            settings.zones = [{ id: "x", name: "<b>Bold</b> <img src=\"http://127.0.0.1:1/\">" },
                              { id: "y", name: "plain" }]
            make(settings)
            openByPointer()
            const label = list().itemAtIndex(0).contentItem
            verify(label.contentWidth > list().itemAtIndex(1).contentItem.contentWidth * 5,
                   "the tags take room as text in the list")
            verify(chooser.contentItem.implicitWidth > label.contentWidth * 0.8,
                   "and in the closed field")
            keep(grabScene(), "timezone-markup.png")
            closeList()
        }

        function test_highlight_data() {
            return [
                { tag: "opened on the selected entry", zone: "system", highlighted: 1 },
                { tag: "down key", zone: "UTC", keys: [Qt.Key_Down], highlighted: 1 },
                { tag: "down down up keys", zone: "UTC",
                  keys: [Qt.Key_Down, Qt.Key_Down, Qt.Key_Up], highlighted: 1 },
                { tag: "pointer on the fourth row", zone: "UTC", hover: 3, highlighted: 3 }
            ]
        }

        function test_highlight(data) {
            make(counting({ displayTimeZone: data.zone }))
            const selected = chooser.currentIndex
            openByPointer()
            for (const key of data.keys || [])
                keyClick(key)
            if (data.hover !== undefined) {
                const row = list().itemAtIndex(data.hover)
                mouseMove(row, 40, row.height / 2)
            }
            tryCompare(chooser, "highlightedIndex", data.highlighted)
            const image = grabScene()
            keep(image, "timezone-highlight-" + root.slug(data.tag) + ".png")
            for (let i = 0; i < 4; ++i)
                expectComboRow(image, list().itemAtIndex(i), i === data.highlighted, "row " + i)
            compare(chooser.currentIndex, selected, "highlighting picks nothing")
            compare(appliedSpy.count, 0)
            closeList()
        }
    }
}
