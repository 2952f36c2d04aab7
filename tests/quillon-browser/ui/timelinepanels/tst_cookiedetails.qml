import QtQuick
import QtTest
import "qrc:/CookieDetails.js" as CookieDetails

TestCase {
    id: detailsCase
    name: "CookieDetails"

    readonly property var titles: ["EVENT IDENTITY", "COOKIE IDENTITY AND PAYLOAD",
        "COOKIE ATTRIBUTES", "TIMESTAMPS", "SOURCE", "PARTITION KEY", "RECORDER DETAILS",
        "EVIDENCE RECORD JSON (FORMATTED)"]
    readonly property var underlines: [14, 27, 17, 10, 6, 13, 16, 32]

    // A cookie as the recorder's evidence record holds it.
    function cookieJson(changes) {
        let cookie = {
            name: "sid", value: "v1", domain: "shop.localhost", path: "/cart",
            pathBase64: "L2NhcnQ=", equivalenceKeyBase64: "ZXE=", strictUniqueKeyBase64: "c3Q=",
            metadataFidelity: "chromium-canonical-cookie", creationUtc: "2025-03-04T05:06:07.089Z",
            expiresUtc: "2026-03-04T05:06:07.000Z", lastAccessUtc: "2025-03-04T05:06:07.090Z",
            lastUpdateUtc: "2025-03-04T05:06:07.091Z", sameSite: "LAX", priority: "MEDIUM",
            sourceScheme: "SECURE", sourceType: "HTTP", sessionCookie: false, persistent: true,
            secureAttribute: true, httpOnly: true, domainCookie: false, hostCookie: true,
            partitioned: false, effectiveSecure: true,
            creationTimeMicrosecondsSinceUnixEpoch: 1741064767089000,
            expirationTimeMicrosecondsSinceUnixEpoch: 1772600767000000,
            lastAccessTimeMicrosecondsSinceUnixEpoch: 1741064767090000,
            lastUpdateTimeMicrosecondsSinceUnixEpoch: 1741064767091000,
            sourcePort: 443, partitionKey: null
        }
        return Object.assign(cookie, changes || {})
    }

    function recordJson(cookie, extra) {
        return Object.assign({ schemaVersion: 2, recordType: "SEMANTIC_COOKIE_EVENT",
                               sequence: 42, eventType: "ADDED", cookie: cookie,
                               derivation: "exact-chromium-change-cause",
                               sourceSignalLayer: "QWebEngineCookieStore-canonical-api",
                               details: "Inserted." }, extra || {})
    }

    // The live row the recorder makes of that cookie, with its defaults where the record
    // holds null.
    function liveRow(cookie, record, changes) {
        const orDefault = (value, fallback) => value === null ? fallback : value
        let row = {
            sequence: 42, eventType: "ADDED", profileId: "main",
            observedAtUtc: "2025-03-04T05:06:08.000Z", changeCause: "INSERTED",
            name: cookie.name, value: cookie.value, previousValue: "", domain: cookie.domain,
            path: cookie.path, pathBase64: cookie.pathBase64,
            equivalenceKey: cookie.equivalenceKeyBase64,
            strictUniqueKey: cookie.strictUniqueKeyBase64,
            metadataFidelity: cookie.metadataFidelity,
            creationUtc: orDefault(cookie.creationUtc, ""), expiresUtc: cookie.expiresUtc,
            lastAccessUtc: orDefault(cookie.lastAccessUtc, ""),
            lastUpdateUtc: orDefault(cookie.lastUpdateUtc, ""),
            sameSite: orDefault(cookie.sameSite, ""), priority: orDefault(cookie.priority, ""),
            sourceScheme: orDefault(cookie.sourceScheme, ""),
            sourceType: orDefault(cookie.sourceType, ""),
            sessionCookie: cookie.sessionCookie, persistent: cookie.persistent,
            secure: cookie.secureAttribute, httpOnly: cookie.httpOnly,
            domainCookie: cookie.domainCookie, hostCookie: cookie.hostCookie,
            partitioned: cookie.partitioned, effectiveSecure: orDefault(cookie.effectiveSecure, false),
            creationTimeMicroseconds: orDefault(cookie.creationTimeMicrosecondsSinceUnixEpoch, 0),
            expirationTimeMicroseconds:
                orDefault(cookie.expirationTimeMicrosecondsSinceUnixEpoch, 0),
            lastAccessTimeMicroseconds:
                orDefault(cookie.lastAccessTimeMicrosecondsSinceUnixEpoch, 0),
            lastUpdateTimeMicroseconds:
                orDefault(cookie.lastUpdateTimeMicrosecondsSinceUnixEpoch, 0),
            sourcePort: orDefault(cookie.sourcePort, -1),
            partitionKey: "", partitionKeyTopLevelSite: "", partitionKeySiteDebugString: "",
            partitionKeyNonce: "", partitionKeyOpaque: false, partitionKeyCrossSiteAncestor: false,
            partitionKeyHasNonce: false, partitionKeyFromScript: false,
            partitionKeySerializable: false, partitionKeyForbidsUnpartitionedAccess: false,
            details: record.details, evidenceRecordJson: JSON.stringify(record, null, 4) + "\n"
        }
        return Object.assign(row, changes || {})
    }

    function reviewMap(record, changes) {
        let map = { sequenceText: "42", eventType: "ADDED", profileId: "main",
                    observedAtUtc: "2025-03-04T05:06:08.000Z", changeCause: "INSERTED",
                    detailAvailable: true, record: record,
                    formattedEvidenceJson: JSON.stringify(record, null, 4) + "\n" }
        return Object.assign(map, changes || {})
    }

    function text(form, cookieChanges, rowChanges, recordExtra) {
        const cookie = cookieJson(cookieChanges)
        const record = recordJson(cookie, recordExtra)
        return form === "live" ? CookieDetails.buildLiveText(liveRow(cookie, record, rowChanges))
                               : CookieDetails.buildReviewText(reviewMap(record, rowChanges))
    }

    // The value after "label: ", or the line after "label:" for a block.
    function valueOf(detail, label) {
        const lines = detail.split("\n")
        for (let i = 0; i < lines.length; ++i) {
            if (lines[i] === label + ":")
                return lines[i + 1]
            if (lines[i].startsWith(label + ": "))
                return lines[i].substring(label.length + 2)
        }
        fail("no line " + label)
    }

    function bothForms(rows) {
        let table = []
        for (const row of rows) {
            for (const form of ["live", "review"])
                table.push(Object.assign({ tag: row.tag + " " + form, form: form }, row))
        }
        return table
    }

    function cleanup() {
        pseudoTranslation.enabled = false
    }

    // The layout: titles, underlines, labels in order, blocks with their empty line, no
    // trailing line break, the JSON last.
    function test_layout_data() { return bothForms([{ tag: "added" }]) }
    function test_layout(data) {
        const detail = text(data.form)
        const lines = detail.split("\n")
        let at = 0
        for (let section = 0; section < 8; ++section) {
            at = lines.indexOf(titles[section], at)
            verify(at >= 0, titles[section])
            compare(lines[at + 1], "=".repeat(underlines[section]))
            if (section > 0)
                compare(lines[at - 1], "", "an empty line before " + titles[section])
        }
        const labels = lines.filter(line => /^[A-Za-z0-9 ()\-]+:( |$)/.test(line))
                            .map(line => line.substring(0, line.indexOf(":")))
        let expected = ["Sequence", "Event type", "Profile", "Observed UTC",
            "Chromium change cause", "Metadata fidelity", "Name (full)", "Current value (full)",
            "Previous value (full)", "Domain", "Path", "Path bytes (Base64)",
            "Equivalence key (Base64)", "Strict unique key (Base64)", "Session cookie",
            "Persistent", "Secure attribute", "Effective secure", "HttpOnly", "SameSite",
            "Priority", "Domain cookie", "Host cookie", "Created UTC",
            "Created microseconds since Unix epoch", "Expires UTC",
            "Expires microseconds since Unix epoch", "Last access UTC",
            "Last access microseconds since Unix epoch", "Last update UTC",
            "Last update microseconds since Unix epoch", "Source scheme", "Source port",
            "Source type", "Partitioned", "Derived partition key", "Top-level site",
            "Site debug string", "Site opaque", "Has cross-site ancestor", "Has nonce", "Nonce",
            "From script", "Serializable", "Forbids unpartitioned access"]
        if (data.form === "review")
            expected = expected.concat(["Derivation", "Source signal layer"])
        expected.push("Details")
        compare(labels.filter(label => expected.indexOf(label) >= 0), expected)
        compare(lines.slice(lines.indexOf("Name (full):"), lines.indexOf("Name (full):") + 3),
                ["Name (full):", "sid", ""])
        verify(!detail.endsWith("\n\n"))
        verify(detail.endsWith("}\n"), "the JSON's own line break ends the text")
        compare(JSON.parse(detail.substring(detail.indexOf("{"))).cookie.name, "sid")
        compare(valueOf(detail, "Sequence"), "42")
        compare(valueOf(detail, "Created microseconds since Unix epoch"), "1741064767089000")
    }

    function test_values_data() {
        const nonUtf8 = "base64:/w=="
        return bothForms([
            { tag: "no previous cookie", label: "Previous value (full)",
              live: "<empty>", review: "<unavailable>" },
            { tag: "previous cookie", label: "Previous value (full)",
              rowChanges: { previousValue: "old", eventType: "UPDATED" },
              recordExtra: { previousCookie: { value: "old" } }, live: "old", review: "old" },
            { tag: "name not UTF-8", label: "Name (full)", cookie: { name: nonUtf8 },
              live: nonUtf8, review: nonUtf8 },
            { tag: "value 0", label: "Current value (full)", cookie: { value: "0" },
              live: "0", review: "0" },
            { tag: "value false", label: "Current value (full)", cookie: { value: "false" },
              live: "false", review: "false" },
            { tag: "empty value", label: "Current value (full)", cookie: { value: "" },
              live: "<empty>", review: "<empty>" },
            { tag: "long value whole", label: "Current value (full)",
              cookie: { value: "x".repeat(5000) }, live: "x".repeat(5000),
              review: "x".repeat(5000) },
            { tag: "session cookie without expiry", label: "Expires UTC",
              cookie: { expiresUtc: "", sessionCookie: true }, live: "<empty>",
              review: "<empty>" },
            { tag: "unobserved effective secure", label: "Effective secure",
              cookie: { effectiveSecure: null }, live: "<unavailable>", review: "<unavailable>" },
            { tag: "unobserved creation time", label: "Created UTC",
              cookie: { creationUtc: null }, live: "<unavailable>", review: "<unavailable>" },
            { tag: "unobserved creation microseconds",
              label: "Created microseconds since Unix epoch",
              cookie: { creationTimeMicrosecondsSinceUnixEpoch: null }, live: "<unavailable>",
              review: "<unavailable>" },
            { tag: "unobserved source port", label: "Source port",
              cookie: { sourcePort: null }, live: "<unavailable>", review: "<unavailable>" },
            { tag: "unobserved SameSite", label: "SameSite",
              cookie: { sameSite: null }, live: "<unavailable>", review: "<unavailable>" },
            { tag: "unobserved source type", label: "Source type",
              cookie: { sourceType: null }, live: "<unavailable>", review: "<unavailable>" },
            { tag: "false flag", label: "Secure attribute", cookie: { secureAttribute: false },
              live: "false", review: "false" },
            { tag: "unpartitioned flags", label: "Site opaque", live: "false",
              review: "<unavailable>" },
            { tag: "unpartitioned key", label: "Derived partition key", live: "<empty>",
              review: "<unavailable>" },
            { tag: "partitioned site", label: "Derived partition key",
              cookie: { partitioned: true, partitionKey: { topLevelSite: "https://top.test",
                        siteDebugString: "https://debug.test", siteOpaque: false } },
              rowChanges: { partitioned: true, partitionKey: "https://top.test" },
              live: "https://top.test", review: "https://top.test" },
            { tag: "partitioned empty site", label: "Derived partition key",
              cookie: { partitioned: true, partitionKey: { topLevelSite: "",
                        siteDebugString: "https://debug.test", siteOpaque: true } },
              rowChanges: { partitioned: true, partitionKey: "https://debug.test",
                            partitionKeyOpaque: true },
              live: "https://debug.test", review: "https://debug.test" },
            { tag: "partitioned opaque", label: "Site opaque",
              cookie: { partitioned: true, partitionKey: { topLevelSite: "",
                        siteDebugString: "", siteOpaque: true } },
              rowChanges: { partitioned: true, partitionKeyOpaque: true },
              live: "true", review: "true" },
            { tag: "details with line breaks", label: "Details",
              recordExtra: { details: "first\nsecond" }, rowChanges: { details: "first\nsecond" },
              live: "first", review: "first" }
        ])
    }
    function test_values(data) {
        const detail = text(data.form, data.cookie, data.rowChanges, data.recordExtra)
        compare(valueOf(detail, data.label), data[data.form])
    }

    // What the two forms of one event differ in, and nothing else.
    function test_formsDifferOnlyWherePlaced() {
        const live = text("live").split("\n")
        const review = text("review").split("\n")
        const reviewOnly = ["Derivation: exact-chromium-change-cause",
                            "Source signal layer: QWebEngineCookieStore-canonical-api"]
        const differing = review.filter(line => live.indexOf(line) < 0)
        compare(differing.filter(line => reviewOnly.indexOf(line) < 0).sort(),
                ["<unavailable>", "Derived partition key: <unavailable>",
                 "Forbids unpartitioned access: <unavailable>",
                 "From script: <unavailable>", "Has cross-site ancestor: <unavailable>",
                 "Has nonce: <unavailable>", "Nonce: <unavailable>",
                 "Serializable: <unavailable>", "Site debug string: <unavailable>",
                 "Site opaque: <unavailable>", "Top-level site: <unavailable>"].sort())
        for (const line of reviewOnly)
            verify(review.indexOf(line) >= 0, line)
    }

    // A review row whose evidence could not be read: the summary's values, then placeholders.
    function test_unreadableReviewRecord() {
        const detail = CookieDetails.buildReviewText({
            sequenceText: "7", eventType: "REMOVED", profileId: "split",
            observedAtUtc: "2025-03-04T05:06:08.000Z", changeCause: "EXPLICIT",
            detailAvailable: false, detailError: "invalid" })
        const lines = detail.split("\n")
        compare(lines.slice(2, 7), ["Sequence: 7", "Event type: REMOVED", "Profile: split",
                                    "Observed UTC: 2025-03-04T05:06:08.000Z",
                                    "Chromium change cause: EXPLICIT"])
        const rest = lines.slice(7).filter(line => line.indexOf(": ") > 0)
        verify(rest.length > 30)
        for (const line of rest)
            verify(line.endsWith(": <unavailable>"), line)
        compare(lines[lines.length - 1], "<unavailable>")
        compare(lines[lines.length - 2], "=".repeat(32))
    }

    function test_summary() {
        compare(CookieDetails.liveSummary({ sequence: 9, domain: "", eventType: "ADDED" }),
                "#9 - <empty> - ADDED")
        compare(CookieDetails.liveSummary({ sequence: 9 }),
                "#9 - <unavailable> - <unavailable>")
    }

    function test_translated_data() { return bothForms([{ tag: "pseudo" }]) }
    function test_translated(data) {
        pseudoTranslation.enabled = true
        const detail = text(data.form, { sameSite: null })
        const lines = detail.split("\n")
        for (let section = 0; section < 8; ++section) {
            const at = lines.indexOf("~" + titles[section] + "~~")
            verify(at >= 0, titles[section])
            compare(lines[at + 1], "=".repeat(underlines[section]))
        }
        verify(lines.indexOf("HttpOnly: true") >= 0)
        verify(lines.indexOf("SameSite: ~<unavailable>~~") >= 0)
        verify(lines.indexOf("~Secure attribute~~: true") >= 0)
        verify(lines.indexOf("~Domain cookie~~: false") >= 0)
        verify(lines.indexOf("~Event type~~: ADDED") >= 0)
        compare(valueOf(detail, "~Previous value (full)~~"),
                data.form === "live" ? "~<empty>~~" : "~<unavailable>~~")
    }
}
