import QtQuick
import QtQuick.Controls
import QtTest
import ThemeTesting
import "qrc:/"

// The behaviours both live timeline panels share, each case run over both, on rows of the
// test's own list models.
Item {
    id: root
    width: 1280
    height: 900

    ListModel {
        id: cookieRows
        property var domains: []
    }

    ListModel {
        id: certificateRows
        property var hosts: []
    }

    Component {
        id: cookiePanel
        CookieTimeline {
            x: 140
            width: 1140
            height: 900
        }
    }

    Component {
        id: certificatePanel
        TlsCertificateTimeline {
            width: 1280
            height: 900
        }
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    ThemeCase {
        name: "TimelinePanel"

        // What tells the two panels apart in the cases.
        readonly property var kinds: ({
            cookie: {
                component: cookiePanel, rows: cookieRows, row: TimelineRows.cookie,
                places: "domains", placeFilter: "domainFilter", footer: "footer",
                dialog: "cookieDetailsDialog", open: (p, row) => p.openCookieDetails(row)
            },
            certificate: {
                component: certificatePanel, rows: certificateRows,
                row: TimelineRows.certificate, places: "hosts", placeFilter: "hostFilter",
                footer: "messageStrip", dialog: "certificateDetailsDialog",
                open: (p, row) => p.openCertificateDetails(row)
            }
        })

        function part(item, objectName) {
            const found = findChild(item, objectName)
            verify(found, objectName)
            return found
        }

        // A panel over the kind's own rows, one per sequence up to the count, or over none.
        function panelOver(kind, count, withoutModel) {
            kind.rows.clear()
            for (let sequence = 1; sequence <= count; ++sequence)
                kind.rows.append(kind.row({ sequence: sequence }))
            kind.rows[kind.places] = ["a.localhost", "b.localhost", "c.localhost"]
            const p = createTemporaryObject(kind.component, root,
                                            { timeline: withoutModel ? null : kind.rows })
            tryCompare(p, "filteredCount", withoutModel ? 0 : count)
            settle()
            return p
        }

        // Until what the panels deferred to the next turn of the event loop has run: calls
        // made later run after it.
        function settle() {
            let settled = false
            Qt.callLater(() => { settled = true })
            tryVerify(() => settled, 5000, "the deferred calls ran")
        }

        function openedDialog(kind, p) {
            kind.open(p, kind.row({}))
            const dialog = part(p, kind.dialog)
            tryCompare(dialog, "opened", true)
            return dialog
        }

        // At the recorder's limit the oldest row leaves before the new one comes. The cookie
        // panel counts each notification, so the replacing event counts as unseen; the
        // certificate panel counts once the change is in, when the replacement is no growth.
        function test_countAtTheRecordersLimit_data() {
            return [{ tag: "cookie", kind: "cookie", countChanges: 3, unseen: 2 },
                    { tag: "certificate", kind: "certificate", countChanges: 1, unseen: 1 }]
        }
        function test_countAtTheRecordersLimit(data) {
            const kind = kinds[data.kind]
            const p = panelOver(kind, 40)
            p.toggleFollowLive()
            const spy = createTemporaryObject(spyComponent, root,
                                              { target: p, signalName: "filteredCountChanged" })
            kind.rows.remove(0)
            kind.rows.append(kind.row({ sequence: 41 }))
            kind.rows.append(kind.row({ sequence: 42 }))
            tryCompare(p, "filteredCount", 41)
            compare(spy.count, data.countChanges)
            compare(p.unseenEventCount, data.unseen)
        }

        // A burst of place notifications leads to one rebuild of the place filter, made from
        // the last list.
        function test_placesRebuiltOncePerBurst_data() {
            return [{ tag: "cookie", kind: "cookie" },
                    { tag: "certificate", kind: "certificate" }]
        }
        function test_placesRebuiltOncePerBurst(data) {
            const kind = kinds[data.kind]
            const p = panelOver(kind, 3)
            const filter = part(p, kind.placeFilter)
            tryCompare(filter, "count", 4)
            const spy = createTemporaryObject(spyComponent, root,
                                              { target: filter, signalName: "countChanged" })
            kind.rows[kind.places] = ["a.localhost"]
            kind.rows[kind.places] = ["a.localhost", "b.localhost"]
            kind.rows[kind.places] = ["a.localhost", "b.localhost", "c.localhost", "d.localhost"]
            compare(filter.count, 4, "nothing rebuilt within the burst")
            tryCompare(filter, "count", 5)
            compare(filter.textAt(4), "d.localhost")
            compare(spy.count, 6, "emptied once, then filled with five entries")
        }

        function test_emptyStates_data() {
            return [
                { tag: "cookie, no recorder", kind: "cookie", model: null,
                  title: "COOKIE RECORDER NOT CONNECTED",
                  hint: "Pass the cookieTimeline model when showing this panel." },
                { tag: "cookie, no rows", kind: "cookie", model: "empty",
                  title: "NO COOKIE EVENTS IN VIEW",
                  hint: "New cookie changes will appear here while browsing." },
                { tag: "cookie, filtered out", kind: "cookie", model: "own",
                  search: "nothing like it", title: "NO COOKIE EVENTS IN VIEW",
                  hint: "Change or clear the active filters to see other events." },
                { tag: "certificate, no recorder", kind: "certificate", model: null,
                  title: "CERTIFICATE RECORDER NOT CONNECTED",
                  hint: "Pass the TLS certificate timeline model when showing this panel.",
                  summary: "0 captured · 0 first observed · 0 reobserved · 0 changed" },
                { tag: "certificate, empty recorder", kind: "certificate", model: "empty",
                  title: "NO TLS CERTIFICATES IN VIEW",
                  hint: "TLS certificate observations will appear here while browsing." },
                { tag: "certificate, filters", kind: "certificate", model: "empty",
                  search: "x", title: "NO TLS CERTIFICATES IN VIEW",
                  hint: "Change or clear the active filters to see other observations." }
            ]
        }
        function test_emptyStates(data) {
            const kind = kinds[data.kind]
            const p = panelOver(kind, data.model === "own" ? 7 : 0, data.model === null)
            part(p, "searchField").text = data.search || ""
            tryCompare(p, "filteredCount", 0)
            verify(part(p, "emptyState").visible)
            compare(part(p, "emptyTitle").text, data.title)
            compare(part(p, "emptyHint").text, data.hint)
            verify(!part(p, "clearViewButton").enabled)
            verify(!part(p, kind.footer).visible)
            if (data.model === null)
                compare(part(p, kind.placeFilter).count, 1)
            if (data.summary)
                compare(part(p, "summaryLine").text, data.summary)
        }

        function test_clearViewWithoutModelSupport_data() {
            return [{ tag: "cookie", kind: "cookie" },
                    { tag: "certificate", kind: "certificate" }]
        }
        function test_clearViewWithoutModelSupport(data) {
            const p = panelOver(kinds[data.kind], 5)
            mouseClick(part(p, "clearViewButton"))
            compare(p.actionMessage, "Clear view is not available for this recorder model.")
            compare(p.filteredCount, 5)
        }

        function test_popupClosesWithThePanel_data() {
            return [{ tag: "cookie", kind: "cookie" },
                    { tag: "certificate", kind: "certificate" }]
        }
        function test_popupClosesWithThePanel(data) {
            const kind = kinds[data.kind]
            const p = panelOver(kind, 1)
            const dialog = openedDialog(kind, p)
            p.visible = false
            tryCompare(dialog, "opened", false)
            compare(p.selectedDetailSummary, "")
            compare(p.selectedDetailText, "")
        }
    }
}
