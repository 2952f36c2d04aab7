import QtQuick
import QtTest
import ThemeTesting
import "qrc:/"
import "qrc:/CookieDetails.js" as CookieDetails
import "qrc:/TlsCertificateDetails.js" as TlsCertificateDetails

Item {
    id: root
    width: 1100
    height: 700

    property int unhandledEscapes: 0
    // Frames of the window as this thread hears of them.
    property int framesSeen: 0

    Connections {
        target: root.Window.window
        function onFrameSwapped() { root.framesSeen += 1 }
    }

    // The tab page the review window gives a panel; keys a panel leaves alone arrive here.
    Item {
        id: page
        anchors.fill: parent
        Keys.onEscapePressed: root.unhandledEscapes += 1
    }

    // Where the cases paste what COPY ALL put on the clipboard.
    TextInput {
        id: sink
        x: 0
        y: 0
        width: 10
        height: 10
        visible: false
    }

    Component {
        id: cookieComponent
        CookieReview { anchors.fill: parent }
    }

    Component {
        id: tlsComponent
        TlsCertificateReview { anchors.fill: parent }
    }

    SignalSpy {
        id: resetSpy
        signalName: "modelReset"
    }

    ThemeCase {
        name: "ReviewPanels"

        function makePanel(kind, modelKind) {
            const model = modelKind === "" ? null : kind === "cookie"
                                                   ? reviewHost.cookieModel(modelKind)
                                                   : reviewHost.tlsModel(modelKind)
            const panel = createTemporaryObject(kind === "cookie" ? cookieComponent : tlsComponent,
                                                page, { reviewModel: model })
            verify(panel, "the panel")
            waitForRendering(panel)
            return panel
        }

        function part(panel, name) {
            const item = findChild(panel, name)
            verify(item, name)
            return item
        }

        function rowTexts(panel, row) {
            const item = panel.list.itemAtIndex(row)
            verify(item, "row " + row)
            let texts = []
            const collect = node => {
                for (let i = 0; i < node.children.length; ++i) {
                    const child = node.children[i]
                    if (child.text !== undefined && child.visible && typeof child.text === "string")
                        texts.push(child.text)
                    collect(child)
                }
            }
            collect(item)
            return texts
        }

        function clipboardText() {
            sink.text = ""
            sink.paste()
            return sink.text
        }

        function selected(panel) {
            return panel.hasSelection && panel.list.currentIndex === 0
        }

        // The newest row selected, and the return of the details to their top that the
        // selection queued made: a call queued after it runs after it.
        function waitForSettledSelection(panel) {
            tryVerify(() => selected(panel), 5000, "the newest row selected")
            let settled = false
            Qt.callLater(() => { settled = true })
            tryVerify(() => settled, 5000, "the calls the selection queued")
        }

        function test_listStates_data() {
            const cookieRed = "#ff7b72"
            const faint = "#8aa0bf"
            return [
                { tag: "cookie, no model", kind: "cookie", model: "", header: "Cookie evidence unavailable",
                  title: "COOKIE EVIDENCE UNAVAILABLE", colour: cookieRed,
                  description: "Cookie review model is not available." },
                { tag: "cookie, missing artifact", kind: "cookie", model: "missing",
                  header: "Cookie evidence unavailable", title: "COOKIE EVIDENCE UNAVAILABLE",
                  colour: cookieRed, description: "Cookie review database does not exist: '%path'" },
                { tag: "cookie, damaged artifact", kind: "cookie", model: "damaged",
                  header: "Cookie evidence unavailable", title: "COOKIE EVIDENCE UNAVAILABLE", colour: cookieRed,
                  description: "Cookie review database '%path' has unsupported future schema version 2; supported version is 1" },
                { tag: "cookie, no events", kind: "cookie", model: "empty", header: "0 of 0 records loaded",
                  title: "NO COOKIE EVENTS", colour: faint,
                  description: "The database is valid but contains no semantic cookie events." },
                { tag: "cookie, nothing matches", kind: "cookie", model: "records", search: "no such text",
                  header: "0 of 0 matching records loaded", title: "NO COOKIE EVENTS IN VIEW",
                  colour: faint, description: "Change or clear the active filters to see other events." },
                { tag: "cookie, records", kind: "cookie", model: "records", header: "5 of 5 records loaded" },
                { tag: "tls, no model", kind: "tls", model: "", header: "Certificate evidence unavailable",
                  title: "CERTIFICATE REVIEW MODEL UNAVAILABLE", colour: cookieRed,
                  description: "The TLS certificate review model is not connected." },
                { tag: "tls, missing artifact", kind: "tls", model: "missing",
                  header: "Certificate evidence unavailable", title: "CERTIFICATE EVIDENCE NOT COLLECTED",
                  colour: cookieRed,
                  description: "This acquisition does not contain a TLS certificate evidence database." },
                { tag: "tls, damaged artifact", kind: "tls", model: "damaged",
                  header: "Certificate evidence unavailable", title: "CERTIFICATE EVIDENCE COULD NOT BE READ",
                  colour: cookieRed,
                  description: "TLS certificate database '%path' has unsupported future schema version 2; supported version is 1" },
                { tag: "tls, no observations", kind: "tls", model: "empty", header: "0 of 0 records loaded",
                  title: "NO TLS CERTIFICATE OBSERVATIONS", colour: faint,
                  description: "The evidence database is valid but contains no TLS certificate observations." },
                { tag: "tls, nothing matches", kind: "tls", model: "records", search: "no such text",
                  header: "0 of 0 matching records loaded", title: "NO TLS CERTIFICATES IN VIEW",
                  colour: faint, description: "Change or clear the active filters to see other observations." },
                { tag: "tls, records", kind: "tls", model: "records", header: "4 of 4 records loaded" },
            ]
        }

        function test_listStates(data) {
            const panel = makePanel(data.kind, data.model)
            if (data.search) {
                panel.searchField.text = data.search
                panel.applyFilters()
            }
            const countLine = part(panel, "countLine")
            tryCompare(countLine, "text", data.header)
            const empty = part(panel, "emptyState")
            const placeholder = part(panel, "detailsPlaceholder")
            if (data.title) {
                const path = panel.reviewModel ? panel.reviewModel.databasePath : ""
                verify(empty.visible, "the empty state")
                verify(!panel.list.visible, "no list")
                compare(part(panel, "emptyStateTitle").text, data.title)
                compare(String(part(panel, "emptyStateTitle").color), data.colour)
                compare(part(panel, "emptyStateDescription").text, data.description.replace("%path", path))
                tryVerify(() => !panel.hasSelection, 2000)
                verify(placeholder.visible, "the details placeholder")
            } else {
                verify(panel.list.visible, "the list")
                verify(!empty.visible, "no empty state")
                tryVerify(() => selected(panel), 5000, "the newest row selected")
                verify(!placeholder.visible)
                verify(part(panel, "detailsColumn").visible)
            }
            compare(panel.hostFilter.enabled, data.title === undefined || data.search !== undefined,
                    "the host or domain combo")
            verify(panel.eventFilter.enabled && panel.profileFilter.enabled)
            keep(grabScene(), "review-" + data.tag.replace(/[ ,]+/g, "-") + ".png")
        }

        // The text of the newest event equals the review form built from its artifact row.
        function test_cookieTextMatchesReviewForm() {
            const panel = makePanel("cookie", "records")
            tryVerify(() => selected(panel), 5000)
            const sequence = Number(panel.selectedRecord.sequenceText)
            const expected = CookieDetails.buildReviewText(reviewHost.cookieReviewMap(sequence))
            compare(panel.selectedDetailText.split("\n"), expected.split("\n"))
            compare(part(panel, "detailTitle").text, "markup.test")
            compare(rowTexts(panel, 0)[2], "<b>x</b>", "a name with markup shows as written")
            compare(panel.domainFilterModel.count, 4)
            verify(panel.hostFilter.enabled)
        }

        function test_tlsTextIsTheDetailScriptText() {
            const panel = makePanel("tls", "records")
            tryVerify(() => selected(panel), 5000)
            compare(panel.selectedDetailText, TlsCertificateDetails.buildDetails(panel.selectedRecord))
            verify(panel.selectedDetailText.indexOf("VERIFIED CERTIFICATE CHAIN") >= 0)
            compare(part(panel, "detailTitle").text, "b.localhost")
            compare(rowTexts(panel, 0)[0], "b.localhost:8443 · " + panel.selectedRecord.observedAtUtc)
        }

        function test_paging_data() {
            return [{ tag: "cookie", kind: "cookie" }, { tag: "tls", kind: "tls" }]
        }

        // Scrolling to the end loads the next page; the selection, current row and the details'
        // scroll position stay.
        function test_paging(data) {
            const panel = makePanel(data.kind, "many")
            waitForSettledSelection(panel)
            // The view may ask for the next page as soon as it shows the first.
            const identity = panel.selectedIdentity
            panel.detailsFlick.contentY = 40
            const loaded = [panel.reviewModel.count]
            while (panel.reviewModel.count < 600) {
                const before = panel.reviewModel.count
                panel.list.positionViewAtEnd()
                tryVerify(() => panel.reviewModel.count > before, 5000, "a page after " + before)
                loaded.push(panel.reviewModel.count)
            }
            compare(loaded, [250, 500, 600].slice(3 - loaded.length), "pages of 250 and then 100")
            wait(0)
            compare(panel.list.currentIndex, 0)
            compare(panel.selectedIdentity, identity)
            compare(panel.detailsFlick.contentY, 40)
            tryCompare(part(panel, "countLine"), "text", "600 of 600 records loaded")
            keep(grabScene(), "review-" + data.kind + "-paged.png")
        }

        // After a filter change the list is at the top with its first row selected, also when
        // the record selected before still matches.
        function test_filterChangeSelectsFirst() {
            const panel = makePanel("cookie", "records")
            tryVerify(() => selected(panel), 5000)
            const row = panel.list.itemAtIndex(2)
            mouseClick(row, row.width / 2, row.height / 2)
            compare(panel.list.currentIndex, 2)
            const chosen = panel.selectedIdentity
            chooseByMouse(panel.profileFilter, 1)
            tryVerify(() => selected(panel), 5000, "the first row after the filter")
            verify(panel.selectedIdentity !== chosen)
            compare(panel.list.contentY, panel.list.originY)
            keep(grabScene(), "review-cookie-profile-main.png")
        }

        // Three letters typed apply the filters once, after the debounce; "×" and Escape
        // apply them again.
        function test_typingIsDebounced() {
            const panel = makePanel("cookie", "records")
            tryVerify(() => selected(panel), 5000)
            const timer = findChild(panel, "filterApplyTimer")
            compare(timer.interval, 220)
            resetSpy.target = panel.reviewModel
            resetSpy.clear()
            mouseClick(panel.searchField, 20, panel.searchField.height / 2)
            keyClick(Qt.Key_S)
            keyClick(Qt.Key_H)
            keyClick(Qt.Key_O)
            verify(timer.running, "waiting for the last letter")
            compare(resetSpy.count, 0, "nothing applied while typing")
            tryCompare(part(panel, "countLine"), "text", "3 of 3 matching records loaded")
            compare(resetSpy.count, 1, "applied once")
            tryVerify(() => selected(panel), 5000)
            keep(grabScene(), "review-cookie-search.png")

            const clear = panel.searchField.clearButton
            mouseClick(clear, clear.width / 2, clear.height / 2)
            compare(panel.searchField.text, "")
            verify(timer.running)
            tryCompare(part(panel, "countLine"), "text", "5 of 5 records loaded")
            panel.searchField.forceActiveFocus()
            keyClick(Qt.Key_X)
            tryVerify(() => !timer.running, 5000)
            const escapes = root.unhandledEscapes
            keyClick(Qt.Key_Escape)
            compare(panel.searchField.text, "")
            compare(root.unhandledEscapes, escapes, "Escape with text is consumed")
            tryCompare(part(panel, "countLine"), "text", "5 of 5 records loaded")
        }

        function test_escapeInEmptyTlsSearchIsNotConsumed() {
            const panel = makePanel("tls", "records")
            panel.searchField.forceActiveFocus()
            const escapes = root.unhandledEscapes
            keyClick(Qt.Key_Escape)
            compare(root.unhandledEscapes, escapes + 1)
        }

        // Up and Down move the selection; another row shows its details from the top with no
        // text selected.
        function test_keysMoveTheSelection() {
            const panel = makePanel("tls", "records")
            tryVerify(() => selected(panel), 5000)
            panel.detailsTextEdit.select(0, 20)
            panel.detailsFlick.contentY = 60
            panel.list.forceActiveFocus()
            keyClick(Qt.Key_Down)
            compare(panel.list.currentIndex, 1)
            compare(panel.selectedRecord.host, "sub.a.localhost")
            tryCompare(panel.detailsFlick, "contentY", 0)
            compare(panel.detailsTextEdit.selectedText, "")
            compare(panel.detailsTextEdit.cursorPosition, 0)
            keyClick(Qt.Key_Up)
            compare(panel.list.currentIndex, 0)
            compare(String(rowTexts(panel, 1)[3]).indexOf("4") >= 0, true, "the error status")
            keep(grabScene(), "review-tls-second-row.png")
        }

        function test_copyAll_data() {
            return [{ tag: "cookie", kind: "cookie", message: "Complete cookie evidence record copied to clipboard." },
                    { tag: "tls", kind: "tls", message: "Complete TLS certificate evidence copied to clipboard." }]
        }

        function test_copyAll(data) {
            const panel = makePanel(data.kind, "records")
            tryVerify(() => selected(panel), 5000)
            const button = part(panel, "copyAllButton")
            verify(button.enabled)
            mouseClick(button, button.width / 2, button.height / 2)
            compare(clipboardText(), panel.selectedDetailText)
            compare(panel.actionMessage, data.message)
            compare(part(panel, "detailMessage").text, data.message)
            compare(String(part(panel, "detailMessage").color), "#4dbd8b")
            const timer = findChild(panel, "actionMessageTimer")
            compare(timer.interval, 4000)
            verify(timer.running)
            keep(grabScene(), "review-" + data.kind + "-copied.png")
            panel.list.forceActiveFocus()
            keyClick(Qt.Key_Down)
            compare(panel.actionMessage, "", "cleared by the next selection")
        }

        function test_unreadableEvidence_data() {
            return [{ tag: "cookie", kind: "cookie" }, { tag: "tls", kind: "tls" }]
        }

        function test_unreadableEvidence(data) {
            const panel = makePanel(data.kind, "unreadable")
            tryVerify(() => selected(panel), 5000)
            compare(panel.selectedRecord.detailAvailable, false)
            const message = part(panel, "detailMessage")
            compare(message.text, panel.selectedRecord.detailError)
            verify(message.text.indexOf("root is not an object") > 0, message.text)
            compare(String(message.color), "#ff7b72")
            verify(!part(panel, "copyAllButton").enabled)
            verify(panel.selectedDetailText.length > 0, "the summary's text")
            keep(grabScene(), "review-" + data.kind + "-unreadable.png")
        }

        function test_missingValues() {
            const cookie = makePanel("cookie", "missingvalues")
            tryVerify(() => selected(cookie), 5000)
            const cookieRow = rowTexts(cookie, 0)
            verify(cookieRow[0].indexOf("NO DOMAIN · ") === 0, cookieRow[0])
            compare(cookieRow[2], "(unnamed cookie)")
            compare(cookieRow[3], "#" + cookie.selectedRecord.sequenceText + " · MAIN")
            compare(part(cookie, "detailTitle").text, "NO DOMAIN")
            keep(grabScene(), "review-cookie-missing-values.png")
            cookie.destroy()
            const tls = makePanel("tls", "missingvalues")
            tryVerify(() => selected(tls), 5000)
            const tlsRow = rowTexts(tls, 0)
            compare(tlsRow[0], "b.localhost · " + tls.selectedRecord.observedAtUtc)
            compare(tlsRow[2], "(subject unavailable)")
            compare(tlsRow[4], "#" + tls.selectedRecord.sequence)
            keep(grabScene(), "review-tls-missing-values.png")
        }

        function test_keyFieldColumns_data() {
            return [{ tag: "cookie", kind: "cookie", wide: 560 }, { tag: "tls", kind: "tls", wide: 620 }]
        }

        function test_keyFieldColumns(data) {
            const panel = makePanel(data.kind, "records")
            tryVerify(() => selected(panel), 5000)
            const grid = part(panel, "keyFields")
            for (const step of [{ width: data.wide, columns: 4 }, { width: data.wide - 1, columns: 2 }]) {
                const pane = part(panel, "detailsPane")
                panel.anchors.fill = undefined
                panel.width = panel.width + (step.width - grid.width)
                tryCompare(grid, "width", step.width)
                compare(grid.columns, step.columns, "at " + step.width)
                keep(grabScene(), "review-" + data.kind + "-grid-" + step.width + ".png")
            }
        }

        // Dragging the split handle keeps the panes within their limits.
        function test_splitLimits_data() {
            return [{ tag: "cookie", kind: "cookie", min: 280, max: 520, details: 420 },
                    { tag: "tls", kind: "tls", min: 300, max: 560, details: 440 }]
        }

        function test_splitLimits(data) {
            const panel = makePanel(data.kind, "records")
            const handle = findChild(panel, "reviewSplitHandle")
            verify(handle)
            const list = part(panel, "listPane")
            const details = part(panel, "detailsPane")
            for (const dx of [600, -600]) {
                mousePress(handle, 6, handle.height / 2)
                for (let step = 1; step <= 10; ++step)
                    mouseMove(handle, 6 + dx * step / 10, handle.height / 2)
                mouseRelease(handle, 6 + dx, handle.height / 2)
                verify(list.width >= data.min && list.width <= data.max, "list " + list.width)
                verify(details.width >= data.details, "details " + details.width)
            }
            keep(grabScene(), "review-" + data.kind + "-split.png")
        }

        // The wait asks for a frame of its own and ends once this thread has heard of it, also
        // when nothing in the scene changed.
        function test_waitForRenderingDrawsAFrame() {
            const panel = makePanel("tls", "records")
            tryVerify(() => selected(panel), 5000)
            const before = root.framesSeen
            verify(waitForRendering(panel, 20000), "a frame for the wait")
            verify(root.framesSeen > before, "frames seen: " + root.framesSeen + " after " + before)
        }

        function test_zz_artifactsUnchanged() {
            verify(reviewHost.artifactsUnchanged())
        }
    }
}
