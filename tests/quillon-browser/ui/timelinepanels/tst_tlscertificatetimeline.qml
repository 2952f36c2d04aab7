import QtQuick
import QtQuick.Controls
import QtTest
import ThemeTesting
import "qrc:/"

Item {
    id: root
    width: 1280
    height: 900

    TlsCertificateTimeline {
        id: panel
        width: 1280
        height: 900
        timeline: tlsHost.recorder
    }

    // Where the cases paste what COPY ALL put on the clipboard, under the panel.
    TextInput {
        id: sink
        z: -1
        x: 0
        y: 880
        width: 100
        height: 20
    }

    // Rows the recorder never makes (port 0, hosts that differ only in their port), with the
    // recorder's role names.
    ListModel {
        id: ownRows
        property var hosts: ["a.localhost", "b.localhost", "sub.a.localhost"]
    }

    Component {
        id: panelComponent
        TlsCertificateTimeline {
            width: 1280
            height: 900
        }
    }

    ForensicPanelTheme { id: dark }
    ForensicPanelTheme { id: white; screenshotMode: true }

    SignalSpy {
        id: closeSpy
        target: panel
        signalName: "closeRequested"
    }

    ThemeCase {
        name: "TlsCertificateTimeline"

        readonly property var recorder: tlsHost.recorder
        readonly property var dialog: findChild(panel, "certificateDetailsDialog")

        function part(item, objectName) {
            const found = findChild(item, objectName)
            verify(found, objectName)
            return found
        }

        function list(p) { return part(p, "certificateList") }

        function rowItem(p, index) {
            const view = list(p)
            tryVerify(() => view.height > 0, 5000, "the list laid out")
            view.forceLayout()
            view.positionViewAtIndex(index, ListView.Contain)
            const item = view.itemAtIndex(index)
            verify(item, "row " + index)
            return item
        }

        function rowTexts(p, index) {
            const item = rowItem(p, index)
            let texts = { item: item }
            for (const cell of ["time", "event", "profile", "host", "subject", "status",
                                "sequence", "connection"])
                texts[cell] = part(item, cell + "Cell").text
            return texts
        }

        function clipboardText() {
            sink.text = ""
            sink.paste()
            const pasted = sink.text
            sink.text = ""
            return pasted
        }

        function ownRow(fields) { return TimelineRows.certificate(fields) }

        function ownPanel() {
            ownRows.clear()
            const rows = [
                { sequence: 1 },
                { sequence: 2, eventType: "REOBSERVED", profileId: "split",
                  url: "https://a.localhost:9443/x", port: 9443 },
                { sequence: 3, eventType: "CHANGED", host: "sub.a.localhost",
                  url: "https://sub.a.localhost/", port: 443, leafSubject: "CN=<b>sub</b>" },
                { sequence: 4, eventType: "CHANGED", profileId: "split", host: "b.localhost",
                  url: "https://b.localhost:7443/", port: 0, tlsProtocol: "TLS 1.2",
                  certificateStatus: 4, certificateHasError: true },
                { sequence: 5, eventType: "REOBSERVED", host: "b.localhost",
                  observedAtUtc: "not a time", url: "https://b.localhost/", port: 443 }
            ]
            for (const row of rows)
                ownRows.append(ownRow(row))
            const p = createTemporaryObject(panelComponent, root, { timeline: ownRows })
            tryCompare(p, "filteredCount", ownRows.count)
            return p
        }

        function shownSequences(p) {
            let sequences = []
            for (let i = 0; i < p.filteredCount; ++i)
                sequences.push(rowTexts(p, i).sequence)
            return sequences
        }

        function observe(profile, url, chain, error) {
            const before = recorder.rowCount()
            verify(tlsHost.observe(profile, url, chain, error === true), recorder.lastError)
            return before
        }

        function init() {
            const window = root.Window.window
            window.width = 1280
            window.height = 900
            if (dialog.opened)
                dialog.close()
            panel.visible = true
            panel.width = 1280
            panel.screenshotMode = false
            part(panel, "searchField").text = ""
            for (const name of ["hostFilter", "eventFilter", "profileFilter"])
                part(panel, name).currentIndex = 0
            if (!panel.followLive)
                panel.toggleFollowLive()
            recorder.clearView()
            tryCompare(panel, "filteredCount", 0)
            panel.forceActiveFocus()
            closeSpy.clear()
        }

        // First observed, reobserved and changed rows of one endpoint, another port, and the
        // columns, second line and summary they give.
        function test_observationRows() {
            const changedBefore = recorder.changedCount
            observe("main", "https://a.localhost:8443/first", "alpha")
            observe("main", "https://a.localhost:8443/again", "alpha")
            observe("main", "https://a.localhost:8443/new", "alphaNew")
            observe("main", "https://a.localhost:9443/", "alpha")
            observe("split", "https://b.localhost/", "beta", true)
            tryCompare(panel, "filteredCount", 5)
            const events = [0, 1, 2, 3, 4].map(i => rowTexts(panel, i).event)
            compare(events.slice(1, 3), ["REOBSERVED", "CHANGED"])
            compare(events[3], "FIRST OBSERVED", "another port, another endpoint")
            const first = rowTexts(panel, 0)
            compare(first.host, "a.localhost:8443")
            compare(first.profile, "MAIN")
            compare(first.status, "0")
            compare(first.subject, recorder.data(recorder.index(0, 0), 257 + 8))
            verify(/^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} UTC$/.test(first.time), first.time)
            compare(first.sequence, "#" + recorder.data(recorder.index(0, 0), 257))
            const sha = tlsHost.x509("alpha", "leaf", ["-fingerprint", "-sha256"])
                             .replace(/:/g, "").toLowerCase()
            compare(first.connection, "TLS 1.3 · Issuer: "
                    + recorder.data(recorder.index(0, 0), 257 + 9) + " · SHA-256 " + sha)
            const errorRow = rowTexts(panel, 4)
            compare(errorRow.host, "b.localhost:443")
            compare(errorRow.status, "4")
            compare(part(errorRow.item, "statusCell").color, dark.certificateErrorText)
            compare(part(first.item, "statusCell").color, dark.secondaryText)
            compare(recorder.changedCount, changedBefore + 1)
            compare(part(panel, "summaryLine").text,
                    recorder.totalObservationCount + " captured · " + recorder.firstObservedCount
                    + " first observed · " + recorder.reobservedCount + " reobserved · "
                    + recorder.changedCount + " changed · recording")
            keep(grabScene(), "tlscertificatetimeline-rows.png")
        }

        // The popup's report against what openssl reads of the served chain.
        function test_detailsAgainstOpenssl() {
            observe("main", "https://a.localhost:8443/report", "alpha")
            tryCompare(panel, "filteredCount", 1)
            const row = rowTexts(panel, 0)
            mouseClick(row.item, 30, 10)
            tryCompare(dialog, "opened", true)
            const sequence = recorder.data(recorder.index(0, 0), 257)
            compare(panel.selectedDetailSummary, "#" + sequence + " · a.localhost · "
                    + recorder.data(recorder.index(0, 0), 258))
            const text = panel.selectedDetailText
            const lines = text.split("\n")
            const verified = lines.indexOf("VERIFIED CERTIFICATE CHAIN")
            const received = lines.indexOf("RECEIVED CERTIFICATE CHAIN")
            compare(lines[received + 2], "<unavailable>", "the engine gives no received chain")
            compare(lines.indexOf("Certificate status: <unavailable>") > 0, true,
                    "no status bits from the engine")
            compare(lines.indexOf("Certificate has error: <unavailable>") > 0, true)
            const chain = lines.slice(verified, received)
            const hex = value => value.replace(/:/g, "").toLowerCase()
            const names = ["leaf", "intermediate", "root"]
            for (let i = 0; i < 3; ++i) {
                const start = chain.indexOf("CERTIFICATE " + (i + 1) + " (chain index " + i + ")")
                verify(start > 0, names[i])
                const block = chain.slice(start)
                const value = label => block.find(line => line.startsWith(label + ": "))
                                            .substring(label.length + 2)
                compare(value("SHA-256"),
                        hex(tlsHost.x509("alpha", names[i], ["-fingerprint", "-sha256"])))
                compare(value("SHA-1"),
                        hex(tlsHost.x509("alpha", names[i], ["-fingerprint", "-sha1"])))
                compare(value("Serial (hex)").replace(/^0+/, ""),
                        hex(tlsHost.x509("alpha", names[i], ["-serial"])).replace(/^0+/, ""))
                const pemAt = block.indexOf("Certificate PEM:")
                verify(tlsHost.x509("alpha", names[i], ["-pubkey"]) !== "", "openssl read it")
                verify(block[pemAt + 1].startsWith("-----BEGIN CERTIFICATE-----"))
                compare(value("Effective UTC").substring(0, 10),
                        tlsHost.x509("alpha", names[i], ["-startdate"]).substring(0, 10))
                compare(value("Expiry UTC").substring(0, 10),
                        tlsHost.x509("alpha", names[i], ["-enddate"]).substring(0, 10))
            }
            verify(text.indexOf("\"a.localhost\"") > 0, "the leaf's DNS name")
            const subject = tlsHost.x509("alpha", "leaf", ["-subject"])
            verify(subject.indexOf("a.localhost") >= 0, subject)
        }

        function test_copyAll() {
            panel.openCertificateDetails(ownRow({}))
            tryCompare(dialog, "opened", true)
            const text = panel.selectedDetailText
            dialog.textView.select(3, 9)
            mouseClick(dialog.copyButton)
            compare(clipboardText(), text, "the whole text, not the selection")
            compare(panel.detailActionMessage,
                    "Complete TLS certificate evidence copied to clipboard.")
            tryCompare(panel, "detailActionMessage", "", 10000)
            mouseClick(dialog.copyButton)
            compare(panel.detailActionMessage.length > 0, true)
            panel.openCertificateDetails(ownRow({ host: "" }))
            compare(panel.detailActionMessage, "", "another row clears it")
            compare(panel.selectedDetailSummary, "#1 · <empty> · FIRST_OBSERVED")
            keyClick(Qt.Key_Escape)
            tryCompare(dialog, "opened", false)
            compare(panel.selectedDetailText, "")
            keyClick(Qt.Key_Escape)
            compare(closeSpy.count, 1, "Escape closes the popup first, then asks to close")
        }

        function test_textBuiltOnceAtOpening() {
            observe("main", "https://a.localhost:8443/once", "alpha")
            tryCompare(panel, "filteredCount", 1)
            mouseClick(rowTexts(panel, 0).item, 30, 10)
            tryCompare(dialog, "opened", true)
            const text = panel.selectedDetailText
            recorder.clearView()
            observe("main", "https://b.localhost/", "beta")
            tryCompare(panel, "filteredCount", 1)
            compare(panel.selectedDetailText, text)
        }

        function test_popupSize_data() {
            return [{ tag: "small window", window: 500, size: 520 },
                    { tag: "large window", window: 1400, size: 1080 }]
        }
        function test_popupSize(data) {
            const window = root.Window.window
            window.width = data.window
            window.height = data.window
            panel.openCertificateDetails(ownRow({}))
            tryCompare(dialog, "opened", true)
            // The window system resizes the window in its own time.
            tryCompare(dialog, "width", data.size)
            tryCompare(dialog, "height", Math.min(840, Math.max(520, data.window - 48)))
        }

        function test_popupOpensUnderPointer() {
            panel.openCertificateDetails(ownRow({}))
            tryCompare(dialog, "opened", true)
            const button = dialog.closeButton
            const centre = button.mapToItem(root, button.width / 2, button.height / 2)
            dialog.close()
            tryCompare(dialog, "opened", false)
            mouseMove(root, centre.x, centre.y)
            panel.openCertificateDetails(ownRow({}))
            tryCompare(dialog, "opened", true)
            tryVerify(() => button.hovered, 5000, "the popup opened under the pointer")
            verify(!button.highlightedLook, "not hovered at opening")
            mouseMove(root, centre.x + 60, centre.y + 60)
            mouseMove(root, centre.x, centre.y)
            tryVerify(() => button.highlightedLook, 5000, "hovered once the pointer moves in")
        }

        function test_filters_data() {
            return [
                { tag: "host whole, any port", host: 1, shown: ["#1", "#2"] },
                { tag: "host without port 0", host: 2, shown: ["#4", "#5"] },
                { tag: "event", event: 3, shown: ["#3", "#4"] },
                { tag: "profile", profile: 2, shown: ["#2", "#4"] },
                { tag: "two fields", search: "changed main", shown: ["#3"] },
                { tag: "case", search: "TLS 1.2", shown: ["#4"] },
                { tag: "port only in the URL", search: "7443", shown: ["#4"] },
                { tag: "port of no URL", search: "9444", shown: [] },
                { tag: "time not searched", search: "03:04", shown: [] },
                { tag: "blanks are no search", search: "   ",
                  shown: ["#1", "#2", "#3", "#4", "#5"] },
                { tag: "status", search: "4", shown: ["#1", "#2", "#4"] },
                { tag: "search and filter", search: "reobserved", profile: 1, shown: ["#5"] }
            ]
        }
        function test_filters(data) {
            const p = ownPanel()
            part(p, "searchField").text = data.search || ""
            part(p, "hostFilter").currentIndex = data.host || 0
            part(p, "eventFilter").currentIndex = data.event || 0
            part(p, "profileFilter").currentIndex = data.profile || 0
            tryCompare(p, "filteredCount", data.shown.length)
            compare(shownSequences(p), data.shown)
        }

        function test_ownRowCells() {
            const p = ownPanel()
            const portless = rowTexts(p, 3)
            compare(portless.host, "b.localhost", "port 0 shows no port")
            compare(rowTexts(p, 2).subject, "CN=<b>sub</b>", "markup as written")
            compare(part(rowTexts(p, 2).item, "subjectCell").textFormat, Text.PlainText)
            compare(rowTexts(p, 4).time, "not a time")
            compare(rowTexts(p, 0).time, "2026-01-02 03:04:05.678 UTC")
        }

        function test_hostChoiceSurvivesNewHosts() {
            observe("main", "https://b.localhost/", "beta")
            tryVerify(() => part(panel, "hostFilter").count >= 2, 5000)
            const filter = part(panel, "hostFilter")
            let at = -1
            for (let i = 0; i < filter.count; ++i)
                if (filter.textAt(i) === "b.localhost")
                    at = i
            chooseByMouse(filter, at)
            compare(panel.hostFilterValue, "b.localhost")
            observe("main", "https://sub.a.localhost:8443/", "sub")
            tryVerify(() => filter.find("sub.a.localhost") > 0, 5000, "the new host listed")
            compare(panel.hostFilterValue, "b.localhost")
            compare(filter.currentText, "b.localhost")
            tryCompare(panel, "filteredCount", 1)
        }

        function test_followLive() {
            const button = part(panel, "followLiveButton")
            mouseClick(button)
            compare(button.text, "FOLLOW LIVE")
            for (let i = 1; i <= 3; ++i) {
                observe("main", "https://a.localhost:8443/" + i, "alpha")
                tryCompare(panel, "unseenEventCount", i)
            }
            compare(button.text, "FOLLOW LIVE (3)")
            part(panel, "profileFilter").currentIndex = 2
            tryCompare(panel, "unseenEventCount", 0)
            observe("main", "https://a.localhost:8443/hidden", "alpha")
            compare(panel.unseenEventCount, 0, "a row the filter hides is not counted")
            part(panel, "profileFilter").currentIndex = 0
            mouseClick(button)
            compare(button.text, "PAUSE AUTO-SCROLL")
            observe("main", "https://a.localhost:8443/followed", "alpha")
            tryVerify(() => list(panel).atYEnd, 5000, "following")
        }

        function test_rowLimit() {
            tlsHost.observeMany(2000, "main", "https://a.localhost:8443/many", "alpha")
            tryCompare(panel, "filteredCount", 2000)
            mouseClick(part(panel, "followLiveButton"))
            list(panel).positionViewAtBeginning()
            const newest = recorder.data(recorder.index(1999, 0), 257)
            observe("main", "https://a.localhost:8443/one-more", "alpha")
            tryVerify(() => recorder.data(recorder.index(1999, 0), 257) !== newest, 5000)
            compare(panel.filteredCount, 2000)
            compare(panel.unseenEventCount, 0, "a replaced row raises nothing")
            verify(list(panel).atYBeginning, "nor scrolls")
        }

        function test_clearViewWithFilter() {
            observe("main", "https://a.localhost:8443/", "alpha")
            observe("split", "https://b.localhost/", "beta")
            tryCompare(panel, "filteredCount", 2)
            const totals = part(panel, "summaryLine").text
            const hosts = part(panel, "hostFilter").count
            part(panel, "profileFilter").currentIndex = 1
            tryCompare(panel, "filteredCount", 1)
            mouseClick(part(panel, "clearViewButton"))
            compare(panel.actionMessage, "View cleared. The certificate evidence was not deleted.")
            compare(recorder.rowCount(), 0, "the hidden row too")
            compare(part(panel, "summaryLine").text, totals)
            compare(part(panel, "hostFilter").count, hosts)
            compare(part(panel, "emptyHint").text,
                    "Change or clear the active filters to see other observations.")
            observe("split", "https://b.localhost/", "beta")
            tryVerify(() => recorder.rowCount() === 1 && panel.filteredCount === 0, 5000)
            verify(!part(panel, "clearViewButton").enabled, "filters hide every row")
            part(panel, "profileFilter").currentIndex = 0
            tryCompare(panel, "filteredCount", 1)
            compare(rowTexts(panel, 0).event, "REOBSERVED", "the endpoint's memory kept")
            tryCompare(panel, "actionMessage", "", 10000)
        }

        function test_layoutWidths_data() {
            return [{ tag: "1119", width: 1119, compact: true, time: 105, radius: 8 },
                    { tag: "1120", width: 1120, compact: false, time: 170, radius: 16 }]
        }
        // A panel made at each width.
        function test_layoutWidths(data) {
            observe("main", "https://a.localhost:8443/", "alpha")
            panel.visible = false
            const p = createTemporaryObject(panelComponent, root,
                                            { timeline: recorder, width: data.width })
            compare(p.compactLayout, data.compact)
            compare(p.timeColumnWidth, data.time)
            compare(p.background.radius, data.radius)
            const field = part(p, "searchField")
            const host = part(p, "hostFilter")
            const at = item => item.mapToItem(p, 0, 0)
            if (data.compact)
                tryVerify(() => at(host).y >= at(field).y + field.height, 5000, "below")
            else
                tryVerify(() => at(host).y < at(field).y + field.height, 5000, "beside")
            tryCompare(p, "filteredCount", 1)
            keep(grabScene(), "tlscertificatetimeline-width-" + data.width + ".png")
        }

        // The one panel across the limit and back, each time resized again before a frame.
        function test_liveWidthSwitch() {
            expectFilterBarAcross(panel, [{ widths: [1000, 990], compact: true },
                                          { widths: [1280, 1270], compact: false },
                                          { widths: [1119, 1100], compact: true },
                                          { widths: [1120, 1280], compact: false }],
                                  part(panel, "searchField"), part(panel, "hostFilter"),
                                  part(panel, "clearViewButton"), "tlscertificatetimeline")
        }

        function test_tabOrder() {
            part(panel, "searchField").text = "a"
            part(panel, "timelineCloseButton").forceActiveFocus()
            const expected = ["searchField", "searchClearButton", "hostFilter", "eventFilter",
                              "profileFilter", "followLiveButton"]
            for (const name of expected) {
                keyClick(Qt.Key_Tab)
                tryVerify(() => part(panel, name).activeFocus, 2000, name)
            }
        }

        function test_screenshotMode() {
            observe("main", "https://a.localhost:8443/", "alpha")
            observe("split", "https://b.localhost/", "beta", true)
            tryCompare(panel, "filteredCount", 2)
            panel.screenshotMode = true
            const image = grabScene()
            keep(image, "tlscertificatetimeline-white.png")
            expectPixel(image, panel, 4, 300, white.panelBackground, "the panel's background")
            const row = rowItem(panel, 1)
            expectPixel(image, row, row.width - 30, 4, white.alternateRow, "an odd row")
            expectTextColour(image, part(row, "hostCell"), Qt.rect(0, 0, 80, 25),
                             white.primaryText, "the host text")
            const combo = part(panel, "hostFilter")
            combo.popup.open()
            tryVerify(() => combo.popup.opened, 5000, "the host list open")
            const entry = combo.popup.contentItem.itemAtIndex(1)
            tryVerify(() => entry !== null && entry.width > 0, 5000)
            const withList = grabScene()
            keep(withList, "tlscertificatetimeline-white-hostlist.png")
            expectPixel(withList, combo.popup.background, combo.popup.width - 6,
                        combo.popup.height / 2, white.raisedSurface, "the list's own surface")
            expectTextColour(withList, entry, Qt.rect(0, 0, 120, 32), white.secondaryText,
                             "an entry")
            combo.popup.close()
            tryVerify(() => !combo.popup.visible, 5000)
            const clear = part(panel, "clearViewButton")
            mouseMove(clear, clear.width / 2, clear.height / 2)
            const tip = findChild(clear, "rrToolTip")
            tryVerify(() => tip.opened, 5000, "the clear-view tip")
            const withTip = grabScene()
            keep(withTip, "tlscertificatetimeline-white-tooltip.png")
            expectPixel(withTip, tip.background, tip.background.width / 2, 3,
                        white.controlSurface, "the tip's surface")
            mouseMove(root, 5, 450)
            panel.openCertificateDetails(rowItem(panel, 0))
            tryCompare(dialog, "opened", true)
            const withPopup = grabScene()
            keep(withPopup, "tlscertificatedetails-white.png")
            expectPixel(withPopup, panel, 4, 300, white.panelBackground, "nothing dimmed")
            dialog.close()
            tryCompare(dialog, "opened", false)
            panel.screenshotMode = false
            panel.openCertificateDetails(rowItem(panel, 0))
            tryCompare(dialog, "opened", true)
            keep(grabScene(), "tlscertificatedetails-dark.png")
        }

        // Runs last: the recorder keeps its error.
        function test_zrecorderErrorInStrip() {
            panel.clearView()
            verify(!tlsHost.observe("popup", "https://a.localhost/", "alpha", false))
            const error = recorder.lastError
            verify(error.length > 0)
            const text = part(panel, "footerText")
            tryCompare(text, "text", error)
            compare(text.color, dark.errorTextBright)
            compare(part(panel, "messageStrip").color, dark.errorBackground)
            keep(grabScene(), "tlscertificatetimeline-error.png")
        }
    }
}
