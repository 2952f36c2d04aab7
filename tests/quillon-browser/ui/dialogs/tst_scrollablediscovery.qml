import QtQuick
import QtTest
import "qrc:/ScrollableDiscovery.js" as ScrollableDiscovery

TestCase {
    name: "ScrollableDiscovery"

    function element(index, fields) {
        const record = { index: index, className: "feed", x: 10, y: 20, width: 300, height: 200 }
        for (const key in fields)
            record[key] = fields[key]
        return record
    }

    function diagnostics(fields) {
        const record = {
            version: 1, phase: "raw",
            counts: { visited: 40, supported: 12, raw: 2 },
            rejected: { "no-overflow": 9, "exception": 1 },
            metrics: { rootScrollHeight: 2400, rootClientHeight: 800, rootScrollTop: -5 },
            samples: [{ tag: "DIV", reason: "accepted", index: 0, x: -50, height: 200 }],
            dropped: 0
        }
        for (const key in fields)
            record[key] = fields[key]
        return record
    }

    function samples(count, tag) {
        const list = []
        for (let i = 0; i < count; ++i)
            list.push({ tag: tag || "DIV", reason: "no-overflow", index: i })
        return list
    }

    function test_modalUrlState_data() {
        return [
            { tag: "main domain", url: "https://facebook.com/groups/1", state: true },
            { tag: "subdomain, user information and port",
              url: "https://someone:secret@www.facebook.com:8443/photo?x=1", state: true },
            { tag: "instagram subdomain, any case", url: "HTTP://M.Instagram.COM./p/x",
              state: true },
            { tag: "name glued into a longer label", url: "https://notfacebook.com/",
              state: false },
            { tag: "name as a prefix label", url: "https://facebook.com.example.org/",
              state: false },
            { tag: "percent-encoded host", url: "https://www.%66acebook.com/", state: true },
            { tag: "malformed escape", url: "https://www.%zzacebook.com/", state: null },
            { tag: "bracketed IPv6", url: "https://[::1]:8080/facebook.com", state: false },
            { tag: "ftp", url: "ftp://facebook.com/", state: false },
            { tag: "no scheme", url: "facebook.com", state: false },
            { tag: "empty string", url: "", state: null },
            { tag: "not a string", url: 42, state: null },
            { tag: "empty authority", url: "https:///facebook.com", state: null },
            { tag: "authority ends at a backslash", url: "https://\\www.facebook.com",
              state: null },
            { tag: "two colons naming a domain", url: "https://www.facebook.com:1:2/",
              state: null },
            { tag: "two colons naming another", url: "https://example.org:1:2/", state: false },
            { tag: "user information naming the domain",
              url: "https://facebook.com@example.org/", state: false },
        ]
    }

    function test_modalUrlState(data) {
        compare(ScrollableDiscovery.modalUrlState(data.url), data.state)
    }

    function test_decodeScan_data() {
        const one = [element(0)]
        return [
            { tag: "bare list", answer: JSON.stringify(one), elements: 1, context: null,
              diagnostics: false },
            { tag: "empty list", answer: "[]", elements: 0, context: null, diagnostics: false },
            { tag: "object with context and diagnostics",
              answer: JSON.stringify({ elements: one, diagnostics: diagnostics({}),
                                       context: { facebookModal: true } }),
              elements: 1, context: { facebookModal: true }, diagnostics: true },
            { tag: "object without context",
              answer: JSON.stringify({ elements: one }), elements: 1, context: null,
              diagnostics: false },
            { tag: "x -50 accepted", answer: JSON.stringify([element(0, { x: -50 })]),
              elements: 1, context: null, diagnostics: false },
            { tag: "malformed diagnostics keep the scan",
              answer: JSON.stringify({ elements: one, diagnostics: { version: 2 } }),
              elements: 1, context: null, diagnostics: false },
            { tag: "context null", answer: JSON.stringify({ elements: one, context: null }) },
            { tag: "context a list", answer: JSON.stringify({ elements: one, context: [true] }) },
            { tag: "facebookModal a string",
              answer: JSON.stringify({ elements: one, context: { facebookModal: "true" } }) },
            { tag: "indexes 0, 2", answer: JSON.stringify([element(0), element(2)]) },
            { tag: "width -1", answer: JSON.stringify([element(0, { width: -1 })]) },
            { tag: "x a string", answer: JSON.stringify([element(0, { x: "10" })]) },
            { tag: "className missing", answer: JSON.stringify([element(0, { className: null })]) },
            { tag: "no element list", answer: JSON.stringify({ elements: {} }) },
            { tag: "not JSON", answer: "{elements" },
            { tag: "not a string", answer: [element(0)] },
            { tag: "undefined", answer: undefined },
        ]
    }

    function test_decodeScan(data) {
        const scan = ScrollableDiscovery.decodeScan(data.answer)
        const elements = ScrollableDiscovery.decode(data.answer)
        if (data.elements === undefined) {
            compare(scan, null)
            compare(elements, null)
            return
        }
        verify(scan !== null)
        compare(scan.elements.length, data.elements)
        compare(elements.length, data.elements)
        compare(scan.context, data.context)
        compare(scan.diagnostics !== null, data.diagnostics)
    }

    function test_furtherFieldsPassUnchanged() {
        const scan = ScrollableDiscovery.decodeScan(JSON.stringify([element(0, { depth: 3 })]))
        compare(scan.elements[0].depth, 3)
    }

    function test_sanitizeDiagnostics_data() {
        return [
            { tag: "version 2", value: diagnostics({ version: 2 }) },
            { tag: "a missing count",
              value: diagnostics({ counts: { visited: 1, supported: 1 } }) },
            { tag: "a count not a number",
              value: diagnostics({ counts: { visited: 1, supported: "1", raw: 1 } }) },
            { tag: "dropped missing", value: diagnostics({ dropped: undefined }) },
            { tag: "a present reason not a number",
              value: diagnostics({ rejected: { "no-overflow": null } }) },
            { tag: "samples not a list", value: diagnostics({ samples: {} }) },
            { tag: "metrics a list", value: diagnostics({ metrics: [] }) },
            { tag: "unknown phase", value: diagnostics({ phase: "scroll" }) },
            { tag: "a list", value: [diagnostics({})] },
            { tag: "unknown reason dropped", value: diagnostics({ rejected: { "too-small": 4 } }),
              rejected: {} },
            { tag: "reasons of the other phase dropped",
              value: diagnostics({ rejected: { "hidden": 4, "no-overflow": 2 } }),
              rejected: { "no-overflow": 2 } },
            { tag: "12 samples and dropped 3",
              value: diagnostics({ samples: samples(12), dropped: 3 }),
              kept: 8, dropped: 7 },
            { tag: "a SPAN sample",
              value: diagnostics({ samples: [{ tag: "SPAN", reason: "accepted" }]
                                                .concat(samples(2)) }),
              kept: 2, dropped: 1 },
            { tag: "a sample of the other phase's reason",
              value: diagnostics({ samples: [{ tag: "DIV", reason: "occluded" }] }),
              kept: 0, dropped: 1 },
            { tag: "counts bounded", value: diagnostics({ counts: { visited: 5e9, supported: -3,
                                                                    raw: 2.7 },
                                                          dropped: 999999 }),
              counts: { visited: 1000000, supported: 0, raw: 2 }, dropped: 999999 },
            { tag: "dropped capped", value: diagnostics({ samples: samples(12), dropped: 999999 }),
              kept: 8, dropped: 1000000 },
        ]
    }

    function test_sanitizeDiagnostics(data) {
        const clean = ScrollableDiscovery.sanitizeDiagnostics(data.value)
        if (data.rejected === undefined && data.kept === undefined && data.counts === undefined) {
            compare(clean, null)
            return
        }
        verify(clean !== null)
        if (data.rejected !== undefined)
            compare(clean.rejected, data.rejected)
        if (data.kept !== undefined)
            compare(clean.samples.length, data.kept)
        if (data.counts !== undefined)
            compare(clean.counts, data.counts)
        if (data.dropped !== undefined)
            compare(clean.dropped, data.dropped)
        compare(ScrollableDiscovery.sanitizeDiagnostics(clean), clean, "idempotent")
    }

    function test_sanitizedMeasuresAndCopies() {
        const value = diagnostics({
            metrics: { rootScrollTop: -2e7, rootScrollHeight: 3e7, viewportWidth: "wide",
                       innerViewportHeight: Infinity },
            samples: [{ tag: "UL", reason: "no-overflow", x: -2e7, scrollTop: -4, height: -9,
                        ancestorDepth: 3.9, frameDepth: "1" }]
        })
        const clean = ScrollableDiscovery.sanitizeDiagnostics(value)
        compare(clean.metrics, { rootScrollTop: -10000000, rootScrollHeight: 10000000 })
        compare(clean.samples[0], { tag: "UL", reason: "no-overflow", x: -10000000,
                                    scrollTop: -4, height: 0, ancestorDepth: 3 })
        clean.samples[0].tag = "DIV"
        compare(value.samples[0].tag, "UL", "nothing of the input is shared")
    }

    function test_rejectionField_data() {
        return [
            { tag: "no-client-height", reason: "no-client-height", field: "rejectNoClientHeight" },
            { tag: "aria-hidden", reason: "aria-hidden", field: "rejectAriaHidden" },
            { tag: "modal-context-changed", reason: "modal-context-changed",
              field: "rejectModalContextChanged" },
            { tag: "exception", reason: "exception", field: "rejectException" },
        ]
    }

    function test_rejectionField(data) {
        compare(ScrollableDiscovery.rejectionField(data.reason), data.field)
    }

    function traced(scan, phase, trace) {
        const records = []
        ScrollableDiscovery.traceScan(scan, phase, trace || function(stage, state) {
            records.push({ stage: stage, state: state })
        })
        return records
    }

    function test_traceNullScan() {
        compare(traced(null, "raw"), [{ stage: "scan-summary", state: {
            phase: "raw", transportValid: false, diagnosticsValid: false, empty: false,
            elementCount: 0 } }])
    }

    function test_traceScanWithDiagnostics() {
        const scan = ScrollableDiscovery.decodeScan(JSON.stringify({
            elements: [element(0), element(1)], diagnostics: diagnostics({}),
            context: { facebookModal: false } }))
        const records = traced(scan, "raw")
        compare(records.length, 2)
        compare(records[0].state, {
            phase: "raw", transportValid: true, diagnosticsValid: true, empty: false,
            elementCount: 2, facebookModal: false, visitedCount: 40, supportedCount: 12,
            rawCount: 2, rootScrollHeight: 2400, rootClientHeight: 800, rootScrollTop: -5,
            rejectNoOverflow: 9, rejectException: 1, sampleCount: 1, samplesDropped: 0 })
        compare(records[1], { stage: "scan-candidate", state: {
            phase: "raw", tag: "DIV", reason: "accepted", index: 0, x: -50, height: 200 } })
    }

    function test_tracePhaseMismatch() {
        const scan = ScrollableDiscovery.decodeScan(JSON.stringify({
            elements: [], diagnostics: diagnostics({}) }))
        const records = traced(scan, "filter")
        compare(records.length, 1)
        compare(records[0].state, { phase: "filter", transportValid: true,
                                    diagnosticsValid: false, empty: true, elementCount: 0 })
    }

    function test_traceUnknownPhase() {
        compare(traced(null, "scroll"), [])
    }

    function test_throwingTraceGetsTheNextRecords() {
        const scan = ScrollableDiscovery.decodeScan(JSON.stringify({
            elements: [element(0)], diagnostics: diagnostics({ samples: samples(3) }) }))
        const stages = []
        traced(scan, "raw", function(stage, state) {
            stages.push(stage)
            throw new Error("trace broke")
        })
        compare(stages, ["scan-summary", "scan-candidate", "scan-candidate", "scan-candidate"])
    }

    function test_decodeFacebookModalContext_data() {
        return [
            { tag: "active", answer: "{\"active\":true,\"dialog\":1}", result: { active: true } },
            { tag: "inactive", answer: "{\"active\":false}", result: { active: false } },
            { tag: "list holding true", answer: "[true]", result: null },
            { tag: "active a number", answer: "{\"active\":1}", result: null },
            { tag: "null", answer: "null", result: null },
            { tag: "not JSON", answer: "active", result: null },
            { tag: "not a string", answer: { active: true }, result: null },
        ]
    }

    function test_decodeFacebookModalContext(data) {
        compare(ScrollableDiscovery.decodeFacebookModalContext(data.answer), data.result)
    }

    function test_keyLists() {
        compare(ScrollableDiscovery.reasons("raw").length, 7)
        compare(ScrollableDiscovery.reasons("filter")[15], "modal-context-changed")
        compare(ScrollableDiscovery.countKeys("filter"), ["input", "accepted"])
        compare(ScrollableDiscovery.metricKeys()[6], "innerViewportHeight")
        compare(ScrollableDiscovery.sampleKeys()[9], "frameDepth")
        compare(ScrollableDiscovery.boundedNumber(NaN, false, false), undefined)
        compare(ScrollableDiscovery.boundedNumber(-7.5, false, true), -7.5)
        verify(ScrollableDiscovery.signedMetric("rootScrollTop"))
        verify(!ScrollableDiscovery.signedMetric("height"))
    }

    // What the wrapper answers in a page, run here over page globals of its own.
    function test_wrapperAnswersTheScan() {
        const wrapped = ScrollableDiscovery.script("var retDivs = [{ index: 0, className: '',"
            + " x: 1, y: 2, width: 3, height: 4 }];"
            + " function getDivs() {} getDivs.facebookModal = true;"
            + " getDivs.diagnostics = null;")
        const answer = Function("return eval(arguments[0])")(wrapped)
        const scan = ScrollableDiscovery.decodeScan(answer)
        compare(scan.elements.length, 1)
        compare(scan.context, { facebookModal: true })
        compare(scan.diagnostics, null)
    }
}
