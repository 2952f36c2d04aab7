import QtQuick
import QtQuick.Controls
import QtTest
import ThemeTesting
import "qrc:/"

// The list of a group's events under its marker, over the real model of an acquisition whose
// evidence falls into groups of 2, 6, 7 and 30: its size and place in the window, its columns,
// rows and their colours, its keys, what closes it, and the notice over the track of a model
// that cannot be read. Grabs of the list below and above its marker, in a narrow window,
// scrolled, and of the notice are kept to look at.
Item {
    id: scene
    width: 1600
    height: 700

    AcquisitionTimeline {
        id: timeline
        width: scene.width
        height: 600
        timelineModel: clusterTimelineModel
    }

    // Events the real model never yields (without a title, a description or a host) and
    // errors it never gives (empty, very long, with markup).
    TimelineModelStandIn {
        id: standIn
    }

    FontMetrics {
        id: bodyMetrics
        font.pixelSize: timeline.bodyFontSize
    }

    TimelineCase {
        name: "AcquisitionTimelineList"

        // The number of events of each group of the acquisition.
        readonly property var groupSizes: ({ pair: 2, six: 6, seven: 7, thirty: 30 })

        function init() {
            timeline.visible = true
            timeline.showCookies = true
            timeline.closeCluster()
            timeline.clearSelection()
            resizeScene(scene, 1600, 700)
            timeline.y = 0
            timeline.height = 600
            timeline.width = Qt.binding(() => scene.width)
            if (timeline.timelineModel !== clusterTimelineModel) {
                timeline.timelineModel = clusterTimelineModel
                nextTurn()
            }
            tryCompare(timeline, "modelAvailable", true)
            // The pointer away from every marker: a marker under it would open its list.
            mouseMove(scene, scene.width - 2, scene.height - 2)
            waitForRendering(timeline)
        }

        function markers() {
            return Array.from(timelineAxisOf(timeline).children)
                .filter(item => item.objectName === "clusterMarker")
        }

        function panelOf(marker) {
            const resources = marker.resources
            for (let i = 0; i < resources.length; ++i) {
                if (resources[i].objectName === "groupTablePanel")
                    return resources[i]
            }
            fail("the marker has no list")
        }

        function listOf(panel) {
            return findChild(panel.contentItem, "groupTableList")
        }

        // The group's marker alone on the axis, the group at the window's fraction `at` (0 at
        // its left, 1 at its right).
        function showGroup(key, at) {
            const place = at === undefined ? 0.1 : at
            const time = clusterTimes[key]
            timeline.setVisibleWindow(time - 500 * place, time + 500 * (1 - place))
            nextTurn()
            let marker = null
            tryVerify(() => {
                marker = markers().find(item => item.events.length === groupSizes[key])
                return marker !== undefined
            }, 5000, "the marker of the " + key)
            waitForRendering(timeline)
            return marker
        }

        // The group's list opened the given way: by the call, the pointer entering its marker
        // or a click on the marker, which hands the focus to the list on the next turn.
        function openGroup(key, how, at) {
            const marker = showGroup(key, at)
            const panel = panelOf(marker)
            if (how === "hover") {
                mouseMove(marker.button, marker.width / 2, marker.height / 2)
            } else if (how === "click") {
                mouseClick(marker.button, marker.width / 2, marker.height / 2)
                tryVerify(() => listOf(panel).activeFocus, 5000, "the list took the focus")
            } else {
                timeline.openCluster(marker.cluster)
            }
            tryCompare(panel, "visible", true)
            waitForRendering(listOf(panel))
            return { marker: marker, panel: panel, list: listOf(panel) }
        }

        function rowOf(list, index) {
            list.positionViewAtIndex(index, ListView.Contain)
            const row = list.itemAtIndex(index)
            verify(row, "row " + index)
            return row
        }

        function rowColour(row) {
            return findChild(row, "groupTableRowBackground").color
        }

        function anchorOf(marker) {
            return marker.mapToItem(null, marker.width / 2, marker.height + 8)
        }

        function test_height_data() {
            return [
                { tag: "two by the call", group: "pair", how: "call", height: 168 },
                { tag: "two by the pointer", group: "pair", how: "hover", height: 168 },
                { tag: "six by a click", group: "six", how: "click", height: 376 },
                { tag: "seven", group: "seven", how: "call", height: 380 },
                { tag: "thirty", group: "thirty", how: "hover", height: 380 }
            ]
        }

        // Up to six rows show whole; from seven on the list keeps its height and scrolls.
        function test_height(data) {
            const open = openGroup(data.group, data.how)
            compare(open.panel.height, data.height)
            const rows = groupSizes[data.group]
            compare(open.list.count, rows)
            compare(open.list.height, data.height - 62, "the rows' height")
            const fits = rows <= 6
            compare(open.list.contentHeight <= open.list.height, fits, "all rows fit")
            if (fits) {
                const last = rowOf(open.list, rows - 1)
                verify(last.y + last.height <= open.list.contentY + open.list.height,
                       "the last row shows whole")
            }
        }

        function test_width_data() {
            return [
                { tag: "679 without the context column", axis: 1235, width: 679.25,
                  context: false, eventColumn: 282.25 },
                { tag: "680 with the context column", axis: 1237, width: 680.35,
                  context: true, eventColumn: 126.35 },
                { tag: "at least 540", axis: 800, width: 540, context: false,
                  eventColumn: 143 },
                { tag: "at most 800", axis: 1500, width: 800, context: true,
                  eventColumn: 246 }
            ]
        }

        // The list takes 0.55 of the axis within 540 and 800; the event column the rest of a
        // row, the header's cells above the row's.
        function test_width(data) {
            resizeScene(scene, 1800, scene.height)
            setAxisWidth(timeline, data.axis)
            const open = openGroup("pair", "call")
            fuzzyCompare(open.panel.width, data.width, 0.01, "the list's width")
            compare(open.panel.showContextColumn, data.context)
            const row = rowOf(open.list, 0)
            compare(row.width, open.panel.width - 16, "a row's width")
            const eventCell = findChild(row, "eventCell")
            fuzzyCompare(eventCell.width, data.eventColumn, 0.01, "the event column")
            compare(findChild(row, "contextCell").visible, data.context, "the context column")
            expectHeaderOverRow(open.panel, row, data.context)
        }

        // Each header text starts where its row cell does; the context header only with the
        // column.
        function expectHeaderOverRow(panel, row, context) {
            const header = findChild(panel.contentItem, "groupTableHeader")
            const texts = headerTexts(header)
            compare(texts.map(text => text.text),
                    context ? ["TYPE", "EVENT", "CONTEXT", "OBSERVED UTC"]
                            : ["TYPE", "EVENT", "OBSERVED UTC"])
            const cells = Array.from(row.contentItem.children).filter(cell => cell.visible)
            compare(cells.length, texts.length + 1, "the row's cells")
            for (let i = 0; i < texts.length; ++i) {
                const headerPlace = texts[i].mapToItem(null, 0, 0)
                const cellPlace = cells[i + 1].mapToItem(null, 0, 0)
                fuzzyCompare(headerPlace.x, cellPlace.x, 0.01, texts[i].text + " over its cells")
                fuzzyCompare(texts[i].width, cells[i + 1].width, 0.01, texts[i].text + " wide")
            }
        }

        function headerTexts(header) {
            const found = []
            const visit = item => {
                for (const child of Array.from(item.children)) {
                    if (child.visible && child.text !== undefined && child.text !== "")
                        found.push(child)
                    visit(child)
                }
            }
            visit(header)
            return found.sort((a, b) => a.mapToItem(null, 0, 0).x - b.mapToItem(null, 0, 0).x)
        }

        // Narrower than 556 px, the list is the window less 8 px each side, without context.
        function test_narrowWindow() {
            resizeScene(scene, 500, scene.height)
            const open = openGroup("six", "call", 0.5)
            compare(open.panel.width, 484)
            verify(!open.panel.showContextColumn, "no context column")
            compare(open.panel.x, 8)
            verify(!findChild(rowOf(open.list, 0), "contextCell").visible, "no context cell")
            keep(grabScene(), "acquisitiontimeline-list-narrow.png")
        }

        // Centred on its marker, but never closer than 8 px to the window's edges.
        function test_horizontalPlace_data() {
            return [
                { tag: "centred", at: 0.5, centred: true },
                { tag: "right edge", at: 0.98, right: true },
                { tag: "left edge", at: 0.01, left: true }
            ]
        }

        function test_horizontalPlace(data) {
            const open = openGroup("pair", "call", data.at)
            const anchor = anchorOf(open.marker)
            if (data.centred)
                fuzzyCompare(open.panel.x + open.panel.width / 2, anchor.x, 0.01, "centred")
            if (data.right) {
                fuzzyCompare(open.panel.x + open.panel.width, scene.width - 8, 0.01,
                             "the right edge")
                verify(open.panel.x + open.panel.width / 2 < anchor.x - 1, "no longer centred")
            }
            if (data.left)
                compare(open.panel.x, 8)
            compare(open.panel.y, anchor.y, "below the marker")
            if (data.centred)
                keep(grabScene(), "acquisitiontimeline-list-below.png")
        }

        // The screen lower in a window of a height chosen from the marker's place, so that the
        // list just fits below it, only above it, or on neither side.
        function test_verticalPlace_data() {
            return [
                { tag: "just fits below", group: "pair", top: 300, below: 176, place: "below" },
                { tag: "one pixel short below", group: "pair", top: 300, below: 175,
                  place: "above" },
                { tag: "neither side", group: "seven", top: 0, below: 100, place: "top" }
            ]
        }

        function test_verticalPlace(data) {
            timeline.y = data.top
            timeline.height = 300
            const marker = showGroup(data.group, 0.5)
            const panel = panelOf(marker)
            const anchor = anchorOf(marker)
            const listHeight = data.group === "pair" ? 168 : 380
            resizeScene(scene, scene.width, anchor.y + data.below)
            waitForRendering(timeline)
            timeline.openCluster(marker.cluster)
            tryCompare(panel, "visible", true)
            compare(panel.height, listHeight, "never shortened")
            const markerTop = marker.mapToItem(null, 0, 0).y
            if (data.place === "below") {
                compare(panel.y, anchor.y)
            } else if (data.place === "above") {
                verify(markerTop - listHeight - 8 >= 8, "room above")
                fuzzyCompare(panel.y + panel.height, markerTop - 8, 0.01, "8 px over the marker")
                waitForRendering(listOf(panel))
                keep(grabScene(), "acquisitiontimeline-list-above.png")
            } else {
                verify(markerTop - listHeight - 8 < 8, "no room above")
                compare(panel.y, 8)
                verify(panel.y + panel.height > scene.height, "past the window's bottom")
            }
        }

        // Up and Down stop at the ends and scroll just enough; Return and keypad Enter choose
        // the current row, Escape only closes; both hand the focus back to the marker.
        function test_keys_data() {
            return [
                { tag: "Up on the top row", group: "six", keys: [Qt.Key_Up], current: 0 },
                { tag: "Down to the last", group: "six",
                  keys: [Qt.Key_Down, Qt.Key_Down, Qt.Key_Down, Qt.Key_Down, Qt.Key_Down],
                  current: 5 },
                { tag: "Down on the last row", group: "pair",
                  keys: [Qt.Key_Down, Qt.Key_Down, Qt.Key_Down], current: 1 },
                { tag: "Down and Up", group: "six", keys: [Qt.Key_Down, Qt.Key_Down, Qt.Key_Up],
                  current: 1 },
                { tag: "Return", group: "six", keys: [Qt.Key_Down, Qt.Key_Down, Qt.Key_Return],
                  chosen: 2 },
                { tag: "keypad Enter", group: "pair",
                  keys: [Qt.Key_Down, [Qt.Key_Enter, Qt.KeypadModifier]], chosen: 1 },
                { tag: "main Enter", group: "pair", keys: [Qt.Key_Enter], chosen: 0 },
                { tag: "Escape", group: "six", keys: [Qt.Key_Down, Qt.Key_Escape],
                  closed: true }
            ]
        }

        function test_keys(data) {
            const open = openGroup(data.group, "click")
            compare(open.list.currentIndex, 0, "the top row current")
            for (const key of data.keys) {
                if (Array.isArray(key))
                    keyClick(key[0], key[1])
                else
                    keyClick(key)
            }
            if (data.chosen === undefined && !data.closed) {
                compare(open.list.currentIndex, data.current)
                verify(open.panel.visible, "still shown")
                verify(open.list.activeFocus, "the list keeps the focus")
                return
            }
            verify(!open.panel.visible, "closed")
            compare(timeline.expandedClusterId, "")
            verify(open.marker.button.activeFocus, "the focus on the marker")
            compare(open.panel.keyboardMode, false)
            compare(timeline.selectedStableId,
                    data.closed ? "" : open.marker.events[data.chosen].stableId)
        }

        // Down from the sixth of seven rows brings the seventh whole into view, no further.
        function test_downScrollsIntoView() {
            const open = openGroup("seven", "click")
            for (let i = 0; i < 5; ++i)
                keyClick(Qt.Key_Down)
            compare(open.list.contentY, 0, "six rows need no scrolling")
            keyClick(Qt.Key_Down)
            compare(open.list.currentIndex, 6)
            const seventh = open.list.itemAtIndex(6)
            fuzzyCompare(open.list.contentY, seventh.y + seventh.height - open.list.height, 0.01,
                         "the seventh row at the bottom")
            keyClick(Qt.Key_Down)
            compare(open.list.currentIndex, 6, "the last row stays current")
        }

        // Return with no row current (or a row past the end) neither chooses nor closes.
        function test_keysWithoutCurrentRow_data() {
            return [
                { tag: "none current", current: -1 },
                { tag: "past the end", current: 2 }
            ]
        }

        function test_keysWithoutCurrentRow(data) {
            const open = openGroup("pair", "click")
            open.list.currentIndex = data.current
            compare(open.list.currentIndex, data.current)
            keyClick(Qt.Key_Return)
            verify(open.panel.visible, "still shown")
            compare(timeline.selectedStableId, "")
            open.list.activateCurrentEvent()
            verify(open.panel.visible, "still shown after the call")
        }

        // A click on a row chooses its event, closes the list and leaves the marker focused.
        function test_rowClick() {
            const open = openGroup("six", "hover")
            const row = rowOf(open.list, 3)
            mouseClick(row, row.width / 2, row.height / 2)
            verify(!open.panel.visible, "closed")
            compare(timeline.selectedStableId, open.marker.events[3].stableId)
            verify(open.marker.button.activeFocus, "the focus on the marker")
        }

        // The colour of a row: the selected event's first, then a pressed row, then the row
        // under the pointer or current in the focused list, then odd and even.
        function test_rowColour_data() {
            return [
                { tag: "selected", how: "hover", selected: 1, row: 1, colour: "#213F68",
                  stripe: true },
                { tag: "selected and current", how: "click", selected: 0, row: 0,
                  colour: "#213F68", stripe: true },
                { tag: "pressed", how: "hover", press: 2, row: 2, colour: "#284A79" },
                { tag: "hovered", how: "hover", over: 3, row: 3, colour: "#1A355A" },
                { tag: "current by a click", how: "click", row: 0, colour: "#1A355A" },
                { tag: "not current by the pointer", how: "hover", row: 0, colour: "#10233C" },
                { tag: "odd", how: "click", row: 1, colour: "#0D1D32" },
                { tag: "even", how: "click", row: 2, colour: "#10233C" },
                { tag: "current then unfocused", how: "click", unfocus: true, row: 0,
                  colour: "#10233C" }
            ]
        }

        function test_rowColour(data) {
            const marker = showGroup("six")
            if (data.selected !== undefined)
                timeline.selectEvent(marker.events[data.selected])
            const open = openGroup("six", data.how)
            const row = rowOf(open.list, data.row)
            if (data.press !== undefined)
                mousePress(row, row.width / 2, row.height / 2)
            if (data.over !== undefined)
                mouseMove(row, row.width / 2, row.height / 2)
            if (data.unfocus)
                timeline.forceActiveFocus()
            waitForRendering(open.list)
            const image = grabScene()
            compare(rowColour(row), Qt.color(data.colour), "the row's colour")
            expectPixel(image, row, 5, 8, data.colour, "the row")
            const stripe = findChild(row, "selectionStripe")
            compare(stripe.visible, data.stripe === true, "the stripe")
            if (data.stripe)
                expectPixel(image, row, 1, row.height / 2, timeline.sourceColor(row.source),
                            "the stripe")
            expectPixel(image, row, row.width / 2, row.height - 1, "#203957", "the bottom line")
            if (data.press !== undefined)
                mouseRelease(row, -20, -20)
        }

        // Each line of a row in its colour, size and weight, drawn: the first lines light,
        // the type's bold, the second lines dim and smaller, the time in the fixed-width font.
        function test_rowLines_data() {
            return [
                { tag: "type", cell: "typeCell", line: 0, colour: "#D8E5F7", size: 12,
                  bold: true },
                { tag: "subtype", cell: "typeCell", line: 1, colour: "#8AA0BF", size: 11 },
                { tag: "title", cell: "eventCell", line: 0, colour: "#D8E5F7", size: 12 },
                { tag: "secondary", cell: "eventCell", line: 1, colour: "#8AA0BF", size: 11 },
                { tag: "host", cell: "contextCell", line: 0, colour: "#D8E5F7", size: 12 },
                { tag: "time", cell: "timeCell", colour: "#8AA0BF", size: 12, fixed: true }
            ]
        }

        function test_rowLines(data) {
            const open = openGroup("six", "call")
            verify(open.panel.showContextColumn, "the context column")
            const cell = findChild(rowOf(open.list, 0), data.cell)
            const text = data.line === undefined ? cell : cell.children[data.line]
            verify(text.text !== "", "a text to draw")
            compare(text.font.pixelSize, data.size)
            compare(text.font.bold, data.bold === true)
            if (data.fixed)
                compare(text.font.family, timeline.monospaceFontFamily)
            waitForRendering(open.list)
            expectTextColour(grabScene(), text, Qt.rect(0, 0, text.width, text.height),
                             data.colour, data.tag)
        }

        // Choosing an event and coming back to the marker shows its row as selected.
        function test_chosenRowAgain() {
            let open = openGroup("six", "hover")
            const row = rowOf(open.list, 4)
            mouseClick(row, row.width / 2, row.height / 2)
            verify(!open.panel.visible, "closed by the choice")
            mouseMove(scene, scene.width - 2, scene.height - 2)
            mouseMove(open.marker.button, open.marker.width / 2, open.marker.height / 2)
            tryCompare(open.panel, "visible", true)
            const again = rowOf(open.list, 4)
            waitForRendering(open.list)
            const image = grabScene()
            expectPixel(image, again, 5, 8, "#213F68", "the chosen row")
            expectPixel(image, again, 1, again.height / 2, timeline.sourceColor(again.source),
                        "its stripe")
            expectPixel(image, rowOf(open.list, 3), 5, 8, "#0D1D32", "the row above")
        }

        // The title names the count and the group's time; a row is named by its fields.
        function test_texts() {
            const open = openGroup("pair", "call")
            compare(findChild(open.panel.contentItem, "groupTableTitle").text,
                    "2 events · " + timeline.clusterTimeText(open.marker.cluster))
            const first = open.marker.events[0]
            const row = rowOf(open.list, 0)
            waitForRendering(open.list)
            const image = grabScene()
            const bar = findChild(open.panel.contentItem, "groupTableTitleBar")
            expectPixel(image, bar, bar.width / 2, 2, "#1A355A", "the title bar")
            expectPixel(image, bar, 0, bar.height - 1, "#1A355A", "its square bottom corner")
            expectPixel(image, open.panel.background, open.panel.width / 2, 0, "#4F6F9A",
                        "the list's border")
            const header = findChild(open.panel.contentItem, "groupTableHeader")
            expectPixel(image, header, 3, header.height / 2, "#132947", "the header strip")
            expectPixel(image, header, 3, header.height - 1, "#315783", "its bottom line")
            for (const text of headerTexts(header)) {
                compare(text.color, Qt.color("#8AA0BF"), text.text)
                compare(text.font.pixelSize, 11, text.text)
                verify(text.font.bold, text.text + " bold")
            }
            const title = findChild(open.panel.contentItem, "groupTableTitle")
            expectTextColour(image, title, Qt.rect(0, 0, title.width, title.height), "#D8E5F7",
                             "the title")
            compare(row.Accessible.role, Accessible.Button)
            compare(row.Accessible.name,
                    [timeline.sourceLabel(first.source), first.subtype, first.title,
                     first.secondary, first.domainOrHost, first.profile, first.timestampUtc]
                        .map(value => value === undefined || value === null ? "" : String(value))
                        .join(", "))
            compare(open.list.Accessible.role, Accessible.List)
            compare(open.list.Accessible.name, "Events in timeline cluster")
        }

        function visibleTexts(item) {
            const found = []
            const visit = parent => {
                for (const child of Array.from(parent.children)) {
                    if (!child.visible)
                        continue
                    if (child.text !== undefined && child.font !== undefined)
                        found.push(child)
                    visit(child)
                }
            }
            visit(item)
            return found
        }

        // Events without a title, a description or a host show what stands for them; markup
        // in a field is shown as written.
        function test_standInFields_data() {
            const base = { source: "evidence", subtype: "Screenshot", title: "Shop",
                           secondary: "shot.png", domainOrHost: "shop.test", profile: "Default",
                           timestampUtc: "2024-01-18 00:00:00.000" }
            const without = key => {
                const event = Object.assign({}, base)
                delete event[key]
                return event
            }
            return [
                { tag: "without title", event: without("title"),
                  event1: "Screenshot", event2: "shot.png", context1: "shop.test" },
                { tag: "empty title", event: Object.assign({}, base, { title: "" }),
                  event1: "Screenshot", event2: "shot.png", context1: "shop.test" },
                { tag: "without secondary", event: without("secondary"),
                  event1: "Shop", event2: "shop.test", context1: "shop.test" },
                { tag: "null secondary", event: Object.assign({}, base, { secondary: null }),
                  event1: "Shop", event2: "shop.test", context1: "shop.test" },
                { tag: "without host", event: without("domainOrHost"),
                  event1: "Shop", event2: "shot.png", context1: "—" },
                { tag: "without secondary or host",
                  event: Object.assign(without("secondary"), { domainOrHost: "" }),
                  event1: "Shop", event2: "", context1: "—" },
                { tag: "markup", event: Object.assign({}, base, {
                      title: "<b>bold</b> &amp; <i>x</i>", profile: "<br/>p",
                      domainOrHost: "<a href='x'>a</a>" }),
                  event1: "<b>bold</b> &amp; <i>x</i>", event2: "shot.png",
                  context1: "<a href='x'>a</a>" }
            ]
        }

        function test_standInFields(data) {
            const start = 1705536000000
            standIn.available = true
            standIn.error = ""
            standIn.answer = undefined
            standIn.acquisitionStartUtcMs = start
            standIn.acquisitionEndUtcMs = start + 10000
            standIn.events = [
                Object.assign({}, data.event, { stableId: "evidence:1",
                                                timestampUtcMs: start + 5000 }),
                Object.assign({}, data.event, { stableId: "evidence:2",
                                                timestampUtcMs: start + 5004 })
            ]
            timeline.timelineModel = standIn
            nextTurn()
            resizeScene(scene, 1600, scene.height)
            setAxisWidth(timeline, 1400)
            timeline.setVisibleWindow(start + 4900, start + 5400)
            nextTurn()
            const marker = markers().find(item => item.events.length === 2)
            verify(marker, "the pair's marker")
            timeline.openCluster(marker.cluster)
            const panel = panelOf(marker)
            tryCompare(panel, "visible", true)
            const row = rowOf(listOf(panel), 0)
            const eventCell = findChild(row, "eventCell")
            compare(eventCell.first, data.event1)
            compare(eventCell.second, data.event2)
            compare(findChild(row, "contextCell").first, data.context1)
            // Each line as written: markup interpreted would draw narrower.
            for (const text of visibleTexts(row)) {
                bodyMetrics.font = text.font
                fuzzyCompare(text.implicitWidth, bodyMetrics.advanceWidth(text.text), 1,
                             "'" + text.text + "' as written")
            }
        }

        // The pointer back on the marker of a list the keyboard opened leaves it shown, for
        // the pointer; a single event's marker leaves it shown when hovered, and closes it
        // when activated, choosing its event; a press elsewhere in the window leaves it.
        function test_pointerOnMarkers_data() {
            return [
                { tag: "the same marker", marker: "group", shown: true },
                { tag: "a single event hovered", marker: "single", shown: true },
                { tag: "a single event clicked", marker: "single", click: true, shown: false },
                { tag: "a press elsewhere", marker: "none", click: true, shown: true }
            ]
        }

        function test_pointerOnMarkers(data) {
            timeline.setVisibleWindow(clusterTimes.single - 200, clusterTimes.pair + 400)
            nextTurn()
            const group = markers().find(item => item.events.length === 2)
            const single = markers().find(item => item.events.length === 1
                                                  && item.events[0].timestampUtcMs
                                                     === clusterTimes.single)
            verify(group && single, "the pair's and the single event's markers")
            const panel = panelOf(group)
            mouseClick(group.button, group.width / 2, group.height / 2)
            tryVerify(() => listOf(panel).activeFocus, 5000, "the list took the focus")
            mouseMove(scene, scene.width - 2, scene.height - 2)
            // Below the screen, in the window: no part of the timeline.
            const target = data.marker === "group" ? group.button
                         : data.marker === "single" ? single.button : null
            if (!target)
                mouseClick(scene, 20, scene.height - 20)
            else if (data.click)
                mouseClick(target, target.width / 2, target.height / 2)
            else
                mouseMove(target, target.width / 2, target.height / 2)
            compare(panel.visible, data.shown)
            if (data.marker === "group")
                compare(panel.keyboardMode, false, "the pointer's list")
            compare(timeline.selectedStableId,
                    data.marker === "single" && data.click ? single.events[0].stableId : "")
        }

        // Any change of the view closes the list at once, and a closed list leaves the
        // keyboard to the marker.
        function test_closes_data() {
            return [
                { tag: "wheel zoom", change: "wheel" },
                { tag: "drag", change: "drag" },
                { tag: "source toggle", change: "toggle" },
                { tag: "rebuild", change: "rebuild" },
                { tag: "screen hidden", change: "hide" }
            ]
        }

        function test_closes(data) {
            const open = openGroup("six", "click")
            verify(open.panel.keyboardMode, "opened by activation")
            const area = findChild(timeline, "panArea")
            switch (data.change) {
            case "wheel":
                mouseWheel(area, area.width * 0.7, 20, 0, 120)
                break
            case "drag":
                mouseDrag(area, area.width * 0.7, 20, -80, 0)
                break
            case "toggle":
                timeline.showCookies = !timeline.showCookies
                break
            case "rebuild":
                timeline.scheduleRebuild()
                break
            case "hide":
                timeline.visible = false
                break
            }
            verify(!open.panel.visible, "closed at once")
            compare(open.panel.keyboardMode, false)
            compare(timeline.expandedClusterId, "")
        }

        // The scroll bar only while the rows do not fit, its handle opaque.
        function test_scrollBar_data() {
            return [
                { tag: "six", group: "six", shown: false },
                { tag: "seven", group: "seven", shown: true },
                { tag: "thirty", group: "thirty", shown: true }
            ]
        }

        function test_scrollBar(data) {
            const open = openGroup(data.group, "hover")
            const bar = findChild(open.panel.contentItem, "groupTableScrollBar")
            compare(bar.visible, data.shown)
            if (!data.shown) {
                expectPixel(grabScene(), open.list, open.list.width - 5, open.list.height / 2,
                            "#10233C", "the gutter without a handle")
                return
            }
            compare(bar.width, 10)
            const listRight = open.list.mapToItem(null, open.list.width, 0).x
            fuzzyCompare(bar.mapToItem(null, bar.width, 0).x, listRight, 0.01, "at the right")
            if (data.group === "thirty") {
                open.list.positionViewAtIndex(20, ListView.Beginning)
                waitForRendering(open.list)
                // Rows scrolled out are reused for the rows scrolled in.
                const event = open.marker.events[20]
                compare(findChild(open.list.itemAtIndex(20), "timeCell").text, event.timestampUtc)
                verify(open.list.itemAtIndex(20).Accessible.name.endsWith(event.timestampUtc),
                       "the reused row named after its event")
            }
            const handle = bar.contentItem
            verify(handle.height >= 30 && handle.height < bar.height, "the handle's length")
            compare(handle.opacity, 1)
            const image = grabScene()
            expectPixel(image, handle, handle.width / 2, handle.height / 2, "#4F6F9A",
                        "the handle")
            if (data.group === "thirty")
                keep(image, "acquisitiontimeline-list-scrolled.png")
        }

        // The notice over the track of a model that cannot be read: the model's own error as
        // written, or what stands for it.
        function test_unavailable_data() {
            const fallback = "The acquisition evidence database could not be read."
            return [
                { tag: "damaged database", model: "damaged", reason: damagedTimelineModel.error },
                { tag: "empty error", model: "standIn", error: "", reason: fallback },
                { tag: "no model", model: "none", reason: fallback },
                { tag: "markup", model: "standIn", error: "<b>locked</b> & <i>gone</i>",
                  reason: "<b>locked</b> & <i>gone</i>" },
                { tag: "long", model: "standIn", error: longError(), reason: longError() }
            ]
        }

        // 2,000 characters: words, and a path longer than a line.
        function longError() {
            return ("Cannot validate SQLite database " + "/evidence/".repeat(20)
                    + " file is not a database ").repeat(8).slice(0, 2000)
        }

        function test_unavailable(data) {
            standIn.available = false
            standIn.error = data.error === undefined ? "" : data.error
            timeline.timelineModel = data.model === "damaged" ? damagedTimelineModel
                                   : data.model === "standIn" ? standIn : null
            nextTurn()
            const notice = findChild(timeline, "unavailableNotice")
            tryCompare(notice, "visible", true)
            compare(markers().length, 0, "no markers")
            const reason = findChild(notice, "unavailableReason")
            compare(reason.text, data.reason)
            const title = notice.children[0]
            compare(title.text, "ACQUISITION TIMELINE UNAVAILABLE")
            compare(title.color, Qt.color("#FF9B96"))
            compare(title.font.pixelSize, 15)
            verify(title.font.bold, "bold")
            compare(reason.color, Qt.color("#8AA0BF"))
            compare(notice.width, 580)
            verify(reason.contentWidth <= 580, "within 580 px")
            bodyMetrics.font = reason.font
            const written = bodyMetrics.advanceWidth(data.reason)
            if (written > 580) {
                verify(reason.lineCount >= Math.ceil(written / 580), "wrapped")
            } else {
                compare(reason.lineCount, 1)
                fuzzyCompare(reason.implicitWidth, written, 1, "shown as written")
            }
            waitForRendering(notice)
            const image = grabScene()
            if (data.model === "damaged")
                keep(image, "acquisitiontimeline-list-unavailable.png")
            // A long error centred in the track runs past its top and bottom.
            if (reason.lineCount > 3)
                return
            expectTextColour(image, title, Qt.rect(0, 0, title.width, title.height), "#FF9B96",
                             "the title")
            expectTextColour(image, reason, Qt.rect(0, 0, reason.width, 2 * bodyMetrics.height),
                             "#8AA0BF", "the reason")
            // The baseline passes under the notice's backing: none of it in the backing's
            // margin, left of any text (a wrapped line may start at the notice's left edge).
            const axis = timelineAxisOf(timeline)
            const baseline = axis.mapToItem(notice, 0, Math.round(axis.baselineY) + 1)
            expectPixel(image, notice, -4, baseline.y, "#071426", "no baseline under the notice")
        }

        // The notice follows the model: its error as it changes, gone once it is available.
        function test_noticeFollowsModel() {
            standIn.available = false
            standIn.error = "first"
            timeline.timelineModel = standIn
            nextTurn()
            const notice = findChild(timeline, "unavailableNotice")
            const reason = findChild(notice, "unavailableReason")
            tryCompare(notice, "visible", true)
            compare(reason.text, "first")
            standIn.error = "second"
            compare(reason.text, "second")
            standIn.error = ""
            compare(reason.text, "The acquisition evidence database could not be read.")
            standIn.available = true
            verify(!notice.visible, "hidden once available")
        }

        // In a narrow window the notice keeps 25 px free on each side of the track.
        function test_noticeInNarrowWindow() {
            resizeScene(scene, 400, scene.height)
            timeline.timelineModel = damagedTimelineModel
            nextTurn()
            const notice = findChild(timeline, "unavailableNotice")
            tryCompare(notice, "visible", true)
            const viewport = findChild(timeline, "timelineViewport")
            tryCompare(notice, "width", viewport.width - 50)
            const reason = findChild(notice, "unavailableReason")
            verify(reason.lineCount > 1, "the error wrapped")
            verify(reason.contentWidth <= notice.width, "within the notice")
        }

        function test_noticeHiddenWhileAvailable() {
            showGroup("pair")
            verify(!findChild(timeline, "unavailableNotice").visible, "hidden")
        }
    }
}
