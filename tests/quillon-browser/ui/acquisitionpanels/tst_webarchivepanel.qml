import QtQuick
import QtTest
import ThemeTesting
import ArchivePanelTesting
import "qrc:/"

// The acquisition window as it hosts the web archive panel: the panel in the side slot, shown
// while the web archive is open and enabled while the controller is not busy, its model, the
// window as the picker's parent and the capture flag as its palette; the window answers the
// panel's signals and records the user actions, with the current tab's address ("" for no tab).
Rectangle {
    id: hostWindow
    width: 1100
    height: 860
    color: quillon.isScreenshot ? "#FFFFFF" : "#06111F"

    property string currentAddress: "https://example.org/news/today"
    property bool webArchiveShown: false
    property bool controllerBusy: false
    property var userActions: []
    property var events: []

    function record(action) {
        userActions = userActions.concat([action])
    }

    function details(labels, values) {
        return labels.map((label, i) => label + ": " + values[i]).join(" | ")
    }

    function openWebArchive() {
        if (controllerBusy)
            return
        if (webArchiveShown) {
            closeWebArchive()
            return
        }
        webArchiveShown = true
        record("User opened Web Archive")
        panel.showCurrentPage(currentAddress, true)
        Qt.callLater(() => { if (panel.visible) panel.forceActiveFocus() })
    }

    function closeWebArchive() {
        if (typeof archiveModel.cancel === "function")
            archiveModel.cancel()
        webArchiveShown = false
        tab.forceActiveFocus()
    }

    ArchiveModelStandIn {
        id: archiveModel
    }

    // The current tab, which takes the focus back when the panel closes.
    Rectangle {
        id: tab
        width: hostWindow.width - panelSlot.width
        height: hostWindow.height
        color: quillon.isScreenshot ? "#FFFFFF" : "#0A182B"
        activeFocusOnTab: true
    }

    Item {
        id: panelSlot
        x: tab.width
        width: 560
        height: hostWindow.height
        visible: hostWindow.webArchiveShown
        clip: true

        WebArchivePanel {
            id: panel
            anchors.fill: parent
            enabled: visible && !hostWindow.controllerBusy
            archiveModel: archiveModel
            datePickerParent: hostWindow
            screenshotMode: quillon.isScreenshot
            onCloseRequested: hostWindow.closeWebArchive()
            onCurrentPageRequested: showCurrentPage(hostWindow.currentAddress, false)
            onSearchRequested: (provider, url, fromDate, toDate) => {
                hostWindow.events.push(["search", provider, url, fromDate, toDate])
                hostWindow.record("User searched " + provider + " | " + hostWindow.details(
                    ["Provider", "Original URL", "From UTC", "To UTC"],
                    [provider, url, fromDate, toDate]))
            }
            onSnapshotActivated: (provider, originalUrl, captureTimestampUtc, replayUrl) =>
                hostWindow.events.push(["open", provider, originalUrl, captureTimestampUtc,
                                        replayUrl])
            onSnapshotCompareRequested: (provider, originalUrl, captureTimestampUtc, replayUrl) =>
                hostWindow.events.push(["compare", provider, originalUrl, captureTimestampUtc,
                                        replayUrl])
        }
    }

    Component {
        id: panelComponent
        WebArchivePanel {
            width: 560
            height: 860
        }
    }

    // Models as a window may hand over: one that can only cancel, and one that offers nothing.
    Component {
        id: cancelOnlyModel
        QtObject {
            property var calls: []
            function cancel() { calls.push("cancel") }
        }
    }

    Component {
        id: emptyObject
        QtObject {}
    }

    ForensicPanelTheme { id: dark }
    ForensicPanelTheme { id: white; screenshotMode: true }

    ThemeCase {
        id: testCase
        name: "WebArchivePanel"

        function utcToday() {
            return new Date().toISOString().slice(0, 10)
        }

        // Today's UTC dates before and after `act`: a run across midnight may see either.
        function utcDaysAround(act) {
            const before = utcToday()
            act()
            return [before, utcToday()]
        }

        function part(item, objectName) {
            const found = findChild(item, objectName)
            verify(found, objectName)
            return found
        }

        function field(name) {
            return name === "url" ? part(panel, "urlField")
                                  : part(part(panel, name + "Date"), "dateField")
        }

        function message() {
            return part(panel, "stateMessage")
        }

        function shownMessage() {
            const overlay = part(panel, "stateOverlay")
            return overlay.visible && message().visible ? message().text : null
        }

        function click(item) {
            mouseClick(item, item.width / 2, item.height / 2)
        }

        // Returns once the event loop has turned: what the panel left for the next turn has run.
        function nextTurn() {
            let turned = false
            Qt.callLater(() => turned = true)
            tryVerify(() => turned, 5000, "the next turn")
        }

        function searchCalls() {
            return archiveModel.calls.filter(call => call.startsWith("searchProvider|"))
        }

        function capture(fields) {
            return Object.assign({
                provider: "Wayback Machine", captureTimestampUtc: "2024-03-05T10:20:30Z",
                replayUrl: "https://web.archive.test/web/20240305102030/https://example.org/",
                originalUrl: "https://example.org/", statusCode: "200", mimeType: "text/html",
                digest: "ABCDEF"
            }, fields || {})
        }

        function captures(count) {
            let list = []
            for (let i = 0; i < count; ++i) {
                const second = (10 + i) % 60
                list.push(capture({
                    captureTimestampUtc: "2024-03-05T10:20:" + second + "Z",
                    replayUrl: "https://web.archive.test/web/202403051020" + second
                               + "/https://example.org/",
                    statusCode: i % 2 === 0 ? "200" : "301" }))
            }
            return list
        }

        function rows() {
            const list = part(panel, "resultsList")
            tryVerify(() => list.count === archiveModel.resultCount, 5000, "rows listed")
            list.forceLayout()
            return list
        }

        function rowItem(index) {
            const list = rows()
            list.positionViewAtIndex(index, ListView.Contain)
            const item = list.itemAtIndex(index)
            verify(item, "row " + index)
            return item
        }

        function rowTexts(index) {
            const item = rowItem(index)
            const badge = part(item, "statusBadge")
            return { date: part(item, "captureDate").text, time: part(item, "captureTime").text,
                     url: part(item, "originalUrl").text, mime: part(item, "mimeType").text,
                     status: badge.visible ? part(item, "statusCode").text : null }
        }

        function setForm(url, fromDate, toDate) {
            field("url").text = url
            field("from").text = fromDate
            field("to").text = toDate
        }

        // A search of the panel's form, its request answered with the given captures.
        function searchWith(list, more) {
            setForm("https://example.org/", "2024-01-01", "2024-03-31")
            panel.startSearch()
            compare(archiveModel.busy, true, "the model asked")
            archiveModel.deliver(list, more === true)
            rows()
        }

        function summary() {
            const row = part(panel, "summaryRow")
            if (!row.visible)
                return null
            let texts = [part(row, "resultCount").text]
            for (const name of ["orderNote", "moreNote"]) {
                if (part(row, name).visible)
                    texts.push(part(row, name).text)
            }
            return texts
        }

        function loadMoreButton() {
            const footer = part(panel, "resultsList").footerItem
            return footer ? findChild(footer, "loadMoreButton") : null
        }

        function datePicker() {
            return findChild(hostWindow.Window.contentItem, "dateTimePick")
        }

        function closePicker() {
            const picker = datePicker()
            if (picker) {
                picker.close()
                tryVerify(() => datePicker() === null, 5000, "the picker destroyed")
            }
        }

        function init() {
            closePicker()
            quillon.isScreenshot = false
            hostWindow.controllerBusy = false
            hostWindow.currentAddress = "https://example.org/news/today"
            hostWindow.webArchiveShown = true
            panelSlot.width = 560
            panel.archiveModel = archiveModel
            panel.datePickerParent = hostWindow
            panel.selectProvider("wayback")
            panel.showCurrentPage("", true)
            archiveModel.reset()
            field("url").text = ""
            panel.localError = ""
            hostWindow.userActions = []
            hostWindow.events = []
            panel.forceActiveFocus()
            mouseMove(tab, 10, 10)
        }

        // Each refused form names its fault and asks nothing of the model; an accepted one
        // searches the trimmed dates and the model's form of the address.
        function test_formChecks_data() {
            const dates = "Enter both dates in YYYY-MM-DD format."
            const order = "The From date cannot be later than the To date."
            const address = "Enter a valid HTTP or HTTPS page URL."
            const page = "https://example.org/page"
            return [
                { tag: "30 February", from: "2024-02-30", to: "2024-03-31", error: dates },
                { tag: "29 February of a common year", from: "2023-02-29", to: "2023-03-31",
                  error: dates },
                { tag: "month 13", from: "2024-01-01", to: "2024-13-01", error: dates },
                { tag: "month 0", from: "2024-00-10", to: "2024-03-31", error: dates },
                { tag: "month without zero", from: "2024-1-01", to: "2024-03-31", error: dates },
                { tag: "year 0099", from: "0099-12-31", to: "2024-03-31", error: dates },
                { tag: "day without zero", from: "2024-01-01", to: "2024-03-1", error: dates },
                { tag: "slashes", from: "2024/01/01", to: "2024-03-31", error: dates },
                { tag: "other digits", from: "2024-0\u0661-01", to: "2024-03-31", error: dates },
                { tag: "empty date", from: "", to: "2024-03-31", error: dates },
                { tag: "From a day after To", from: "2024-03-02", to: "2024-03-01",
                  error: order },
                { tag: "no scheme", url: "example.org/page", from: "2024-01-01",
                  to: "2024-03-31", error: address },
                { tag: "ftp", url: "ftp://example.org/page", from: "2024-01-01",
                  to: "2024-03-31", error: address },
                { tag: "blank address", url: "   ", from: "2024-01-01", to: "2024-03-31",
                  error: address },
                { tag: "bad address and bad date", url: "nothing", from: "2024-02-30",
                  to: "2024-03-31", error: address },
                { tag: "29 February of a leap year", from: "2024-02-29", to: "2024-03-31",
                  searched: [page, "2024-02-29", "2024-03-31"] },
                { tag: "one day", from: "2024-03-01", to: "2024-03-01",
                  searched: [page, "2024-03-01", "2024-03-01"] },
                { tag: "blanks around", url: "  https://EXAMPLE.org/a/../page#top ",
                  from: "2024-01-01", to: "2024-03-31",
                  searched: [page, "2024-01-01", "2024-03-31"] },
                { tag: "year 0100", from: "0100-03-01", to: "2024-03-31",
                  searched: [page, "0100-03-01", "2024-03-31"] },
            ]
        }

        function test_formChecks(data) {
            panel.localError = "an earlier message"
            setForm(data.url === undefined ? "https://example.org/page" : data.url,
                    data.from, data.to)
            click(part(panel, "searchButton"))
            if (data.error) {
                compare(panel.localError, data.error)
                compare(shownMessage(), data.error)
                compare(message().color, dark.errorText)
                compare(archiveModel.calls, [])
                compare(hostWindow.events, [])
                compare(panel.hasSearched, false)
                return
            }
            compare(panel.localError, "")
            compare(searchCalls(), [["searchProvider", "wayback"].concat(data.searched).join("|")])
            compare(hostWindow.events, [["search", "Wayback Machine"].concat(data.searched)])
            compare(field("url").text, data.searched[0], "the searched form written back")
            compare(field("from").text, data.from, "the dates keep their texts")
            compare(panel.hasSearched, true)
        }

        // Enter in any field searches as the button does; the host records the search.
        function test_enterSearches_data() {
            return [ { tag: "address field", field: "url" },
                     { tag: "From field", field: "from" },
                     { tag: "To field", field: "to" } ]
        }

        function test_enterSearches(data) {
            setForm("https://example.org/", "2024-01-01", "2024-03-31")
            field(data.field).forceActiveFocus()
            keyClick(Qt.Key_Return)
            compare(searchCalls(), ["searchProvider|wayback|https://example.org/|2024-01-01|2024-03-31"])
            compare(hostWindow.userActions, [
                "User searched Wayback Machine | Provider: Wayback Machine | Original URL: "
                + "https://example.org/ | From UTC: 2024-01-01 | To UTC: 2024-03-31"])
        }

        // The window is told the archive's name, the model its key.
        function test_providerNameAndKey_data() {
            return [ { tag: "Wayback Machine", id: "wayback", index: 0 },
                     { tag: "Portuguese archive", id: "portuguese-archive", index: 1 } ]
        }

        function test_providerNameAndKey(data) {
            const combo = part(panel, "providerCombo")
            testCase.chooseByMouse(combo, data.index)
            compare(panel.selectedProviderId, data.id)
            const name = combo.model.get(data.index).displayName
            compare(panel.selectedProviderName, name)
            setForm("https://example.org/", "2024-01-01", "2024-03-31")
            click(part(panel, "searchButton"))
            compare(hostWindow.events, [["search", name, "https://example.org/", "2024-01-01",
                                         "2024-03-31"]])
            compare(searchCalls(), ["searchProvider|" + data.id
                                    + "|https://example.org/|2024-01-01|2024-03-31"])
            compare(part(panel, "searchButton").Accessible.name, "Cancel " + name + " search")
            compare(part(panel, "resultsList").Accessible.name, "Snapshots from " + name)
        }

        // The range ends today in UTC and starts on the same day three months before, or on
        // the last day of a shorter month. The instants lie late in the UTC day, where the zone
        // ahead of UTC has the next day, early, where the zone behind has the day before, or
        // where both differ from UTC.
        function test_defaultRange_data() {
            return [
                { tag: "31 May of a leap year", at: Date.UTC(2024, 4, 31, 12), to: "2024-05-31",
                  from: "2024-02-29" },
                { tag: "31 May of a common year", at: Date.UTC(2023, 4, 31, 2),
                  to: "2023-05-31", from: "2023-02-28" },
                { tag: "30 April", at: Date.UTC(2024, 3, 30, 23, 59), to: "2024-04-30",
                  from: "2024-01-30" },
                { tag: "15 January", at: Date.UTC(2024, 0, 15, 0, 30), to: "2024-01-15",
                  from: "2023-10-15" },
                { tag: "31 December", at: Date.UTC(2025, 11, 31, 10, 30), to: "2025-12-31",
                  from: "2025-09-30" },
                { tag: "1 March", at: Date.UTC(2024, 2, 1, 10, 30), to: "2024-03-01",
                  from: "2023-12-01" },
            ]
        }

        function test_defaultRange(data) {
            const at = new Date(data.at)
            compare(panel.utcDateText(at), data.to)
            compare(panel.utcDateText(panel.utcDateMonthsAgo(at, 3)), data.from)
        }

        // A new panel and every reset hold the range that ends today; a current page without
        // reset keeps what was typed.
        function test_rangeOnCreationAndReset() {
            let fresh = null
            const days = utcDaysAround(() => fresh = createTemporaryObject(panelComponent,
                                                                           hostWindow))
            const to = part(part(fresh, "toDate"), "dateField").text
            const from = part(part(fresh, "fromDate"), "dateField").text
            verify(days.includes(to), to + " is not today, " + days)
            verify(fresh.isValidDate(from), from)
            const months = t => Number(t.slice(0, 4)) * 12 + Number(t.slice(5, 7))
            compare(months(to) - months(from), 3, from + " to " + to)
            verify(Number(from.slice(8)) <= Number(to.slice(8)), from + " to " + to)
            compare(fresh.selectedProviderId, "wayback")
            compare(fresh.hasSearched, false)

            setForm("", "2020-01-01", "2020-02-01")
            panel.showCurrentPage("https://example.org/", false)
            compare([field("from").text, field("to").text], ["2020-01-01", "2020-02-01"])
            const resetDays = utcDaysAround(() => panel.showCurrentPage("https://example.org/"))
            const reset = [field("from").text, field("to").text]
            if (resetDays.includes(to))
                compare(reset, [from, to])
            else
                verify(resetDays.includes(reset[1]), reset[1] + " is not today, " + resetDays)
        }

        // No tab, or a page no archive holds: its text stays in the field, the model is
        // cleared, the panel says why and no search follows, on the next turn either.
        function test_currentPageNotSearchable_data() {
            return [ { tag: "no tab", address: "" },
                     { tag: "blank page", address: "about:blank" },
                     { tag: "local file", address: "file:///home/case/page.html" },
                     { tag: "ftp page", address: "ftp://example.org/file" } ]
        }

        function test_currentPageNotSearchable(data) {
            archiveModel.deliver(captures(2), false)
            hostWindow.currentAddress = data.address
            hostWindow.webArchiveShown = false
            hostWindow.openWebArchive()
            compare(field("url").text, data.address)
            const text = "The current page cannot be searched with Wayback Machine."
            compare(shownMessage(), text)
            compare(archiveModel.calls, ["clear"])
            compare(archiveModel.resultCount, 0)
            compare(summary(), null)
            nextTurn()
            compare(searchCalls(), [])
            compare(hostWindow.userActions, ["User opened Web Archive"])
            compare(shownMessage(), text)
        }

        // Without a model the panel stays usable and says that the service is missing.
        function test_withoutModel_data() {
            return [ { tag: "no model", model: null },
                     { tag: "object without operations", model: emptyObject } ]
        }

        function test_withoutModel(data) {
            panel.archiveModel = data.model ? createTemporaryObject(data.model, hostWindow) : null
            panel.showCurrentPage("https://example.org/")
            compare(shownMessage(), "The current page cannot be searched with Wayback Machine.")
            setForm("https://example.org/", "2024-01-01", "2024-03-31")
            click(part(panel, "searchButton"))
            compare(shownMessage(), "Wayback Machine search service is unavailable.")
            compare(part(panel, "resultsList").count, 0)
            compare(panel.modelBusy, false)
            compare(hostWindow.events, [])
            keyClick(Qt.Key_Escape)
            compare(hostWindow.webArchiveShown, false, "Escape closes")
        }

        // A model that cannot clear is asked to cancel when the provider changes.
        function test_providerChangeCancelsWhereNoClear() {
            const model = createTemporaryObject(cancelOnlyModel, hostWindow)
            panel.archiveModel = model
            panel.selectProvider("portuguese-archive")
            compare(model.calls, ["cancel"])
            compare(panel.selectedProviderName, "Arquivo.pt")
        }

        // Opening searches the tab's page on the next turn, once, in its searched form; the
        // panel's button asks the window for the page again and keeps typed dates.
        function test_currentPageSearches() {
            hostWindow.webArchiveShown = false
            hostWindow.currentAddress = "HTTPS://Example.ORG/news/today#top"
            hostWindow.openWebArchive()
            compare(archiveModel.calls, ["clear"], "nothing searched in the same turn")
            compare(field("url").text, "https://example.org/news/today")
            const days = utcDaysAround(() => panel.showCurrentPage(hostWindow.currentAddress, true))
            tryCompare(archiveModel, "busy", true)
            const range = [field("from").text, field("to").text]
            verify(days.includes(range[1]), range[1] + " is not today, " + days)
            compare(archiveModel.calls, ["clear", "clear", ["searchProvider", "wayback",
                    "https://example.org/news/today"].concat(range).join("|")])
            tryVerify(() => panel.activeFocus, 5000, "the window focused the panel")

            archiveModel.deliver(captures(1), false)
            setForm("https://other.example/", "2022-02-02", "2022-03-03")
            hostWindow.currentAddress = "https://example.org/second"
            click(part(panel, "currentPageButton"))
            compare(archiveModel.resultCount, 0, "cleared")
            compare(panel.hasSearched, false)
            tryCompare(archiveModel, "busy", true)
            compare(searchCalls().slice(-1)[0],
                    "searchProvider|wayback|https://example.org/second|2022-02-02|2022-03-03")
        }

        // What follows a current page in the same turn decides: a page no archive holds, a
        // search of the form or another archive; the page left behind is never searched.
        function test_whatFollowsCurrentPageDecides_data() {
            return [
                { tag: "a page no archive holds", then: () => panel.showCurrentPage("about:blank"),
                  searched: [],
                  message: "The current page cannot be searched with Wayback Machine." },
                { tag: "a search of the form", then: () => {
                      field("url").text = "https://example.org/typed"
                      panel.startSearch()
                  },
                  searched: ["https://example.org/typed"], message: null },
                { tag: "another archive",
                  then: () => panel.selectProvider("portuguese-archive"), searched: [],
                  message: "Enter a page URL to search Arquivo.pt." },
            ]
        }

        function test_whatFollowsCurrentPageDecides(data) {
            panel.showCurrentPage("https://example.org/page")
            data.then()
            nextTurn()
            compare(searchCalls().map(call => call.split("|")[2]), data.searched)
            compare(shownMessage(), data.message)
        }

        // What a row shows of its capture: the UTC day and time, the badge only with a status,
        // the address, the MIME type or "Archived page"; values that are no time show raw,
        // markup as the characters it is made of.
        function test_rowTexts_data() {
            return [
                { tag: "status and type", row: {},
                  shown: { date: "2024-03-05", time: "10:20:30 UTC", status: "200",
                           mime: "text/html", url: "https://example.org/" } },
                { tag: "late in the UTC day", row: { captureTimestampUtc: "2024-03-05T23:59:58Z" },
                  shown: { date: "2024-03-05", time: "23:59:58 UTC" } },
                { tag: "offset", row: { captureTimestampUtc: "2024-03-05T01:00:00+02:00" },
                  shown: { date: "2024-03-04", time: "23:00:00 UTC" } },
                { tag: "no status, no type", row: { statusCode: "", mimeType: "" },
                  shown: { status: null, mime: "Archived page" } },
                { tag: "unreadable time", row: { captureTimestampUtc: "20240305102030" },
                  shown: { date: "20240305102030", time: "" } },
                { tag: "day that does not exist", row: { captureTimestampUtc: "2024-02-30T10:00:00Z" },
                  shown: { date: "2024-02-30T10:00:00Z", time: "" } },
                { tag: "empty time", row: { captureTimestampUtc: "" },
                  shown: { date: "", time: "" } },
                { tag: "markup", row: { originalUrl: "<b>x</b>", mimeType: "<i>text</i>",
                                        statusCode: "<u>2</u>",
                                        captureTimestampUtc: "<b>when</b>" },
                  shown: { url: "<b>x</b>", mime: "<i>text</i>", status: "<u>2</u>",
                           date: "<b>when</b>" } },
            ]
        }

        function test_rowTexts(data) {
            searchWith([capture(data.row)])
            const texts = rowTexts(0)
            for (const key in data.shown)
                compare(texts[key], data.shown[key], key)
            const item = rowItem(0)
            for (const name of ["captureDate", "captureTime", "originalUrl", "mimeType",
                                "statusCode"])
                compare(part(item, name).textFormat, Text.PlainText, name)
            compare(item.Accessible.name, "Snapshot from Wayback Machine captured at "
                    + capture(data.row).captureTimestampUtc)
        }

        // The summary and the results frame in each situation.
        function test_states_data() {
            return [
                { tag: "not searched", summary: null,
                  message: "Enter a page URL to search Wayback Machine." },
                { tag: "nothing found", rows: 0, summary: ["0 snapshots"],
                  message: "No snapshots were found in this date range." },
                { tag: "one row", rows: 1, summary: ["1 snapshot"], message: null },
                { tag: "rows", rows: 3, summary: ["3 snapshots", "Oldest first"],
                  message: null },
                { tag: "more available", rows: 3, more: true,
                  summary: ["3 snapshots", "Oldest first", "More available"], message: null },
                { tag: "one row and more", rows: 1, more: true,
                  summary: ["1 snapshot", "More available"], message: null },
            ]
        }

        function test_states(data) {
            if (data.rows !== undefined)
                searchWith(captures(data.rows), data.more)
            compare(summary(), data.summary)
            compare(shownMessage(), data.message)
            compare(part(panel, "busyIndicator").visible, false)
            compare(part(panel, "searchButton").text, "SEARCH SNAPSHOTS")
            compare(loadMoreButton() !== null, data.more === true, "LOAD MORE")
        }

        // Busy: the button cancels, LOAD MORE waits, the indicator lies over the rows; a failed
        // page keeps the rows under its message and is asked for again.
        function test_loadMoreAndRetry() {
            searchWith(captures(2), true)
            click(loadMoreButton())
            compare(archiveModel.calls.slice(-1), ["loadMore"])
            compare(archiveModel.busy, true)
            compare(loadMoreButton().enabled, false)
            compare(part(panel, "busyIndicator").visible, true)
            compare(part(panel, "busyIndicator").running, true)
            compare(message().visible, false)
            compare(part(panel, "searchButton").text, "CANCEL SEARCH")
            compare(summary(), ["2 snapshots", "Oldest first", "More available"])

            archiveModel.fail("Wayback Machine request failed: Connection refused")
            compare(shownMessage(), "Wayback Machine request failed: Connection refused")
            compare(message().color, dark.errorText)
            compare(part(panel, "resultsList").count, 2, "the rows stay")
            verify(loadMoreButton().enabled)
            click(loadMoreButton())
            compare(archiveModel.calls.filter(call => call === "loadMore").length, 2)
            compare(shownMessage(), null, "the model cleared its message")
            archiveModel.deliver(captures(1), false)
            compare(loadMoreButton(), null, "no further page")
            compare(summary(), ["3 snapshots", "Oldest first"])
        }

        // While the model works the search button cancels, and says so; the rows that came
        // stay, and a first search that brought none shows that none came.
        function test_searchButtonCancels_data() {
            return [ { tag: "first page", rows: 0, summary: ["0 snapshots"],
                       message: "No snapshots were found in this date range." },
                     { tag: "later page", rows: 2, summary: ["2 snapshots", "Oldest first",
                                                            "More available"], message: null } ]
        }

        function test_searchButtonCancels(data) {
            const button = part(panel, "searchButton")
            compare(button.Accessible.name, "Search Wayback Machine")
            setForm("https://example.org/", "2024-01-01", "2024-03-31")
            panel.startSearch()
            if (data.rows > 0) {
                archiveModel.deliver(captures(data.rows), true)
                click(loadMoreButton())
            }
            compare(button.text, "CANCEL SEARCH")
            compare(button.Accessible.name, "Cancel Wayback Machine search")
            click(button)
            compare(archiveModel.calls.slice(-1), ["cancel"])
            compare(button.text, "SEARCH SNAPSHOTS")
            compare(summary(), data.summary)
            compare(shownMessage(), data.message)
            compare(part(panel, "resultsList").count, data.rows)
        }

        // Tab walks the form's controls in reading order; the combo's text is no stop.
        function test_tabOrder() {
            searchWith(captures(1), true)
            const stops = []
            // A date's field and button by the date they belong to.
            const name = item => {
                if (item.objectName === "dateField")
                    return item.parent.objectName + " dateField"
                if (item.objectName === "calendarButton")
                    return item.parent.parent.objectName + " calendarButton"
                return item.objectName
            }
            part(panel, "closeButton").forceActiveFocus()
            for (let i = 0; i < 12; ++i) {
                stops.push(name(hostWindow.Window.activeFocusItem))
                keyClick(Qt.Key_Tab)
            }
            compare(stops, ["closeButton", "providerCombo", "urlField", "currentPageButton",
                            "fromDate dateField", "fromDate calendarButton", "toDate dateField",
                            "toDate calendarButton", "searchButton", "openButton",
                            "compareButton", "loadMoreButton"])
            compare(loadMoreButton().Accessible.name, "Load more Wayback Machine snapshots")
        }

        // The panel's own message hides the model's until the next search clears it.
        function test_ownMessageFirst() {
            searchWith([])
            archiveModel.fail("Wayback Machine returned HTTP 503.")
            compare(shownMessage(), "Wayback Machine returned HTTP 503.")
            setForm("https://example.org/", "2024-02-30", "2024-03-31")
            keyClick(Qt.Key_Return)
            field("url").forceActiveFocus()
            keyClick(Qt.Key_Return)
            compare(shownMessage(), "Enter both dates in YYYY-MM-DD format.")
            field("url").text = "typing does not clear it"
            compare(shownMessage(), "Enter both dates in YYYY-MM-DD format.")
        }

        // Escape during a search cancels it and keeps the panel; the next one closes it and the
        // tab takes the focus. A first search cancelled before any row shows that none came.
        function test_escapeCancelsThenCloses_data() {
            return [ { tag: "panel focused", focus: "panel" },
                     { tag: "address field focused", focus: "url" } ]
        }

        function test_escapeCancelsThenCloses(data) {
            setForm("https://example.org/", "2024-01-01", "2024-03-31")
            panel.startSearch()
            if (data.focus === "url")
                field("url").forceActiveFocus()
            let closes = 0
            const count = () => ++closes
            panel.closeRequested.connect(count)
            keyClick(Qt.Key_Escape)
            compare(archiveModel.calls.slice(-1), ["cancel"])
            compare(closes, 0)
            compare(hostWindow.webArchiveShown, true)
            compare(summary(), ["0 snapshots"])
            compare(shownMessage(), "No snapshots were found in this date range.")
            keyClick(Qt.Key_Escape)
            panel.closeRequested.disconnect(count)
            compare(closes, 1)
            compare(hostWindow.webArchiveShown, false)
            verify(tab.activeFocus)
        }

        // An open provider list takes the first Escape; the panel stays.
        function test_escapeClosesProviderListFirst() {
            const combo = part(panel, "providerCombo")
            click(combo.contentItem)
            tryVerify(() => combo.popup.opened, 5000, "the list opened")
            keyClick(Qt.Key_Escape)
            tryVerify(() => !combo.popup.visible, 5000, "the list closed")
            compare(hostWindow.webArchiveShown, true)
            keyClick(Qt.Key_Escape)
            compare(hostWindow.webArchiveShown, false)
        }

        // Another archive empties the list and starts nothing; the form stays; the same
        // archive again changes nothing.
        function test_providerChange() {
            searchWith(captures(3), true)
            archiveModel.loadMore()
            setForm("https://example.org/kept", "2024-01-02", "2024-03-04")
            const calls = archiveModel.calls.length
            testCase.chooseByMouse(part(panel, "providerCombo"), 1)
            compare(archiveModel.calls.slice(calls), ["clear"])
            compare(archiveModel.busy, false, "the running request abandoned")
            compare(part(panel, "resultsList").count, 0)
            compare(summary(), null)
            compare(shownMessage(), "Enter a page URL to search Arquivo.pt.")
            compare([field("url").text, field("from").text, field("to").text],
                    ["https://example.org/kept", "2024-01-02", "2024-03-04"])
            testCase.chooseByMouse(part(panel, "providerCombo"), 1)
            panel.selectProvider("unknown")
            compare(archiveModel.calls.slice(calls), ["clear"])
            compare(panel.selectedProviderId, "portuguese-archive")
            compare(part(panel, "providerCombo").currentIndex, 1)
            panel.selectProvider("wayback")
            compare(part(panel, "providerCombo").currentIndex, 0, "the list follows the key")
        }

        // The picker opens over the window on the field's day (today in UTC for no day), with
        // the years from 1996 to this UTC year; Escape or a press outside leave the field.
        function test_datePickerOpensAndCloses_data() {
            return [
                { tag: "From with a day, Escape", field: "from", text: "2021-07-04",
                  day: [2021, 6, 4], close: "escape" },
                { tag: "To with a day, press outside", field: "to", text: "1999-12-31",
                  day: [1999, 11, 31], close: "outside" },
                { tag: "over the window's content", field: "to", text: "2010-01-31",
                  day: [2010, 0, 31], close: "escape", parent: "window" },
                { tag: "no day", field: "to", text: "", day: null, close: "escape" },
                { tag: "not a day", field: "from", text: "2021-02-30", day: null,
                  close: "outside" },
            ]
        }

        function test_datePickerOpensAndCloses(data) {
            const window = hostWindow.Window.window
            panel.datePickerParent = data.parent === "window" ? window : hostWindow
            field(data.field).text = data.text
            click(part(part(panel, data.field + "Date"), "calendarButton"))
            const picker = datePicker()
            verify(picker, "the picker made")
            compare(picker.parent, data.parent === "window" ? window.contentItem : hostWindow)
            tryCompare(picker, "opened", true)
            const shown = picker.currentDate
            const now = new Date()
            const day = data.day || [now.getUTCFullYear(), now.getUTCMonth(), now.getUTCDate()]
            compare([shown.getFullYear(), shown.getMonth(), shown.getDate(), shown.getHours()],
                    day.concat([12]))
            const years = findChild(picker.contentItem, "dateTimePickYear").model
            compare(years.get(0).yearVal, 1996)
            compare(years.get(years.count - 1).yearVal, now.getUTCFullYear())
            compare(years.count, now.getUTCFullYear() - 1996 + 1)
            if (data.close === "escape")
                keyClick(Qt.Key_Escape)
            else
                mouseClick(hostWindow, 5, 5)
            tryVerify(() => datePicker() === null, 5000, "closed and destroyed")
            compare(field(data.field).text, data.text)
            compare(hostWindow.webArchiveShown, true, "Escape went to the picker")
        }

        // A chosen day goes into its field as its local calendar day, clears the panel's
        // message and starts nothing.
        function test_datePickerChoice() {
            setForm("https://example.org/", "2023-02-1", "2023-03-31")
            panel.startSearch()
            verify(panel.localError !== "")
            field("from").text = "2023-02-10"
            click(part(part(panel, "fromDate"), "calendarButton"))
            const picker = datePicker()
            tryCompare(picker, "opened", true)
            const grid = findChild(picker.contentItem, "dateTimePickGrid")
            compare([grid.year, grid.month], [2023, 1])
            const cells = Array.from(grid.contentItem.children)
            const cell = cells.filter(c => c.inMonth === true && c.model.day === 14)[0]
            verify(cell, "the 14th")
            click(cell)
            tryVerify(() => datePicker() === null, 5000, "closed and destroyed")
            compare(field("from").text, "2023-02-14")
            compare(panel.localError, "")
            compare(archiveModel.calls, [])
        }

        // OPEN and COMPARE hand the row's own values to the window.
        function test_openAndCompare_data() {
            return [ { tag: "OPEN", button: "openButton", event: "open" },
                     { tag: "COMPARE", button: "compareButton", event: "compare" } ]
        }

        function test_openAndCompare(data) {
            const list = captures(2)
            list[1].provider = "Arquivo.pt"
            list[1].originalUrl = "https://example.org/<b>x</b>"
            searchWith(list)
            hostWindow.events = []
            click(part(rowItem(1), data.button))
            compare(hostWindow.events, [[data.event, "Arquivo.pt", "https://example.org/<b>x</b>",
                                         list[1].captureTimestampUtc, list[1].replayUrl]])
            compare(searchCalls().length, 1, "nothing else asked")
        }

        // The controller busy: the window disables the panel, so nothing reaches the model.
        function test_disabledWhileControllerBusy() {
            hostWindow.controllerBusy = true
            setForm("https://example.org/", "2024-01-01", "2024-03-31")
            click(part(panel, "searchButton"))
            click(part(panel, "currentPageButton"))
            compare(archiveModel.calls, [])
            hostWindow.openWebArchive()
            compare(hostWindow.webArchiveShown, true)
            compare(hostWindow.userActions, [])
        }

        // Under the pointer each control takes the hover surface and the accent; the close and
        // calendar buttons explain themselves in a tip below them.
        function test_hoverLooks_data() {
            return [
                { tag: "close", find: () => part(panel, "closeButton"),
                  tip: "Close Web Archive" },
                { tag: "calendar", find: () => part(part(panel, "toDate"), "calendarButton"),
                  tip: "Set End Date" },
                { tag: "current page", find: () => part(panel, "currentPageButton") },
                { tag: "search", find: () => part(panel, "searchButton") },
                { tag: "OPEN", find: () => part(rowItem(0), "openButton") },
                { tag: "LOAD MORE", find: () => loadMoreButton() },
            ]
        }

        function test_hoverLooks(data) {
            searchWith(captures(1), true)
            const control = data.find()
            mouseMove(control, control.width / 2, control.height / 2)
            tryVerify(() => control.hovered, 5000, "hovered")
            const image = grabScene()
            expectPixel(image, control, 4, control.height / 2, dark.hoverSurface, "the surface")
            expectPixel(image, control, control.width / 2, 0, dark.accent, "the border")
            if (data.tip) {
                const tip = findChild(control, "rrToolTip")
                tryVerify(() => tip.opened, 5000, "the tip opened")
                compare(tip.text, data.tip)
                verify(tip.y >= control.height, "below the button")
            }
        }

        // In a narrow slot the dates, the row's first line and its buttons keep their whole
        // text; only the subtitle, addresses and types give way.
        function test_narrowSlot() {
            panelSlot.width = 360
            const list = captures(2)
            list[0].mimeType = "application/vnd.openxmlformats-officedocument.wordprocessingml.document"
            searchWith(list, true)
            const image = grabScene()
            keep(image, "webarchivepanel-narrow.png")
            const row = rowItem(0)
            for (const item of [field("from"), field("to")])
                verify(item.contentWidth <= item.width - item.leftPadding - item.rightPadding,
                       item.text)
            for (const name of ["captureDate", "captureTime", "statusCode"])
                verify(!part(row, name).truncated, name)
            for (const name of ["openButton", "compareButton"]) {
                const label = findChild(part(row, name), "buttonLabel")
                verify(!label.truncated, name)
            }
            verify(part(row, "mimeType").truncated, "the long type elided")
        }

        // Every main state in both palettes, kept for the eye; the colours that tell the
        // palettes apart are sampled.
        function test_pictures_data() {
            return [ { tag: "dark", screenshot: false, theme: dark },
                     { tag: "white", screenshot: true, theme: white } ]
        }

        function test_pictures(data) {
            quillon.isScreenshot = data.screenshot
            const theme = data.theme
            const prefix = "webarchivepanel-" + data.tag + "-"
            let image = grabScene()
            keep(image, prefix + "empty.png")
            expectPixel(image, panel, panel.width / 2, panel.height - 6, theme.gradientEnd,
                        "the panel's foot")
            expectTextColour(image, message(), Qt.rect(0, 0, message().width, message().height),
                             theme.faintText, "the hint")

            setForm("https://example.org/", "2024-03-02", "2024-03-01")
            panel.startSearch()
            image = grabScene()
            keep(image, prefix + "error.png")
            expectTextColour(image, message(), Qt.rect(0, 0, message().width, message().height),
                             theme.errorText, "the error")

            setForm("https://example.org/", "2024-01-01", "2024-03-31")
            panel.startSearch()
            image = grabScene()
            keep(image, prefix + "busy.png")
            const button = part(panel, "searchButton")
            expectPixel(image, button, 4, button.height / 2, theme.raisedSurface,
                        "the search button")

            const list = captures(7)
            list[1].statusCode = ""
            list[1].mimeType = ""
            list[2].originalUrl = "https://example.org/a/very/long/path/that/the/row/elides/in/"
                                  + "the/middle/so/that/both/ends/stay/readable/index.html"
            archiveModel.deliver(list, false)
            rows()
            mouseMove(rowItem(0), 40, 20)
            tryVerify(() => rowItem(0).highlighted, 5000, "the row under the pointer")
            image = grabScene()
            keep(image, prefix + "rows.png")
            const first = rowItem(0)
            // Between the row's content and the scroll bar.
            expectPixel(image, first, first.width - 15, 4, theme.rowHoverSurface, "a hovered row")
            const second = rowItem(1)
            expectPixel(image, second, second.width - 15, 4, theme.alternateRow, "an odd row")
            const badge = part(first, "statusBadge")
            expectPixel(image, badge, 2, badge.height / 2, theme.successBackground, "the badge")
            compare(part(second, "statusBadge").visible, false)

            mouseMove(tab, 10, 10)
            archiveModel.reset()
            panel.startSearch()
            archiveModel.deliver(captures(2), true)
            rows()
            image = grabScene()
            keep(image, prefix + "more.png")
            const more = loadMoreButton()
            expectPixel(image, more, 4, more.height / 2, theme.buttonSurface, "LOAD MORE")

            click(more)
            archiveModel.deliver(captures(5), true)
            panel.loadMore()
            archiveModel.fail("Wayback Machine request failed: Connection refused")
            mouseMove(tab, 10, 10)
            image = grabScene()
            keep(image, prefix + "failedpage.png")
            expectTextColour(image, message(), Qt.rect(0, 0, message().width, message().height),
                             theme.errorText, "the error over the rows")

            field("from").text = "2021-07-04"
            click(part(part(panel, "fromDate"), "calendarButton"))
            tryCompare(datePicker(), "opened", true)
            image = grabScene()
            keep(image, prefix + "datepicker.png")
            closePicker()
        }
    }
}
