import QtQuick
import QtTest
import "qrc:/AcquisitionTimelineDetails.js" as TimelineDetails

// The detail text of each event source over the maps the real timeline model gives for an
// acquisition the real parts and recorders wrote; the rules of values, markers and layout
// over small maps; arbitrary maps that must not make a builder throw; and the text staying
// fixed English under a translation that changes every translatable text.
TestCase {
    name: "AcquisitionTimelineDetails"

    readonly property var screenshotText: [
        "EVIDENCE IDENTITY",
        "=================",
        "Stable ID: evidence:1",
        "Evidence row ID: 1",
        "Evidence ID: E1",
        "Chain-of-custody event ID: 1",
        "Evidence type: Screenshot",
        "Observed UTC: 2026-01-01T00:00:00.010Z",
        "Parent type: Screenshot",
        "",
        "EVIDENCE ARTIFACT",
        "=================",
        "Description:",
        "Screenshot",
        "",
        "File name: shot.png",
        "File path: Evidences/E1/shot.png",
        "URL: https://shop.test/item",
        "URL 2: <unavailable>",
        "Page title: Page",
        "Page title 2: <unavailable>",
        "User agent: agent",
        "User agent 2: <unavailable>",
        "",
        "INTEGRITY",
        "=========",
        "MD5: 241ff894862f34d6d168fd13350c4f7a",
        "SHA2-256: 8a901ba335208df535f8c61f8808599272a79f2da86e7afaed39aaed2cce8c62",
        "SHA3-256: e5177e15d9d06901e2a06073bda54ad8bd9425ee85397d445370136d62c222db",
        "",
        "CHAIN OF CUSTODY",
        "================",
        "{",
        "  \"Event_Description\": \"Screenshot\",",
        "  \"Event_Type\": \"User\",",
        "  \"Evidence_Filename\": \"Evidences/E1/shot.png\",",
        "  \"Evidence_Hash_SHA2_256\": \"8a901ba335208df535f8c61f8808599272a79f2da86e7afaed39aaed2cce8c62\",",
        "  \"ID\": 1,",
        "  \"Remote_IP\": null,",
        "  \"Source_IP\": \"127.0.0.1\",",
        "  \"TimeStamp_UTC\": 1767225600010,",
        "  \"URL\": \"https://shop.test/item\"",
        "}",
        "",
        "DATABASE RECORD (FORMATTED)",
        "===========================",
        "{",
        "    \"chainOfCustody\": {",
        "        \"Event_Description\": \"Screenshot\",",
        "        \"Event_Type\": \"User\",",
        "        \"Evidence_Filename\": \"Evidences/E1/shot.png\",",
        "        \"Evidence_Hash_SHA2_256\": \"8a901ba335208df535f8c61f8808599272a79f2da86e7afaed39aaed2cce8c62\",",
        "        \"ID\": 1,",
        "        \"Remote_IP\": null,",
        "        \"Source_IP\": \"127.0.0.1\",",
        "        \"TimeStamp_UTC\": 1767225600010,",
        "        \"URL\": \"https://shop.test/item\"",
        "    },",
        "    \"evidence\": {",
        "        \"Acquisition_ID\": \"A1\",",
        "        \"Case_ID\": \"C1\",",
        "        \"Description\": \"Screenshot\",",
        "        \"Event_ID\": 1,",
        "        \"Evidence_ID\": \"E1\",",
        "        \"FileName\": \"shot.png\",",
        "        \"FilePath\": \"Evidences/E1/shot.png\",",
        "        \"ID\": 1,",
        "        \"Image\": {",
        "            \"byteCount\": 137,",
        "            \"omittedFromTimelineDetail\": true",
        "        },",
        "        \"MD5\": \"241ff894862f34d6d168fd13350c4f7a\",",
        "        \"Page_Title\": \"Page\",",
        "        \"Page_Title2\": null,",
        "        \"Parent_Type\": \"Screenshot\",",
        "        \"SHA2_256\": \"8a901ba335208df535f8c61f8808599272a79f2da86e7afaed39aaed2cce8c62\",",
        "        \"SHA3_256\": \"e5177e15d9d06901e2a06073bda54ad8bd9425ee85397d445370136d62c222db\",",
        "        \"TimeStamp_UTC\": 1767225600010,",
        "        \"Type\": \"Screenshot\",",
        "        \"UA\": \"agent\",",
        "        \"UA2\": null,",
        "        \"URL\": \"https://shop.test/item\",",
        "        \"URL2\": null",
        "    }",
        "}"
    ].join("\n")

    readonly property var recordingStartText: [
        "CHAIN OF CUSTODY",
        "================",
        "{",
        "  \"Event_Description\": \"Recording Started\",",
        "  \"Event_Type\": \"System\",",
        "  \"ID\": 4,",
        "  \"Source_IP\": \"127.0.0.1\",",
        "  \"TimeStamp_UTC\": 1767225600100",
        "}"
    ].join("\n")

    readonly property var recordingEndText: [
        "CHAIN OF CUSTODY",
        "================",
        "{",
        "  \"Event_Description\": \"Recording Ended\",",
        "  \"Event_Type\": \"System\",",
        "  \"ID\": 5,",
        "  \"Source_IP\": \"127.0.0.1\",",
        "  \"TimeStamp_UTC\": 1767225600300",
        "}"
    ].join("\n")

    // The text as the screen chooses its builder.
    function build(source, detail) {
        return TimelineDetails.detailsFor(source, detail)
    }

    function events() {
        return acquisitionTimelineModel.eventsInRange(0, 4102444800000)
    }

    function detailWhere(source, subtype) {
        const found = events().filter(event => event.source === source
                                               && (subtype === undefined
                                                   || event.subtype === subtype))
        verify(found.length > 0, source + " " + subtype)
        return acquisitionTimelineModel.detail(found[0].stableId)
    }

    function lineList(text) {
        return text.split("\n")
    }

    // The section under the title, up to the empty line before the next title.
    function section(text, title, nextTitle) {
        const lines = lineList(text)
        const start = lines.indexOf(title)
        verify(start >= 0, title)
        const end = nextTitle === undefined ? lines.length : lines.indexOf(nextTitle) - 1
        return lines.slice(start + 2, end).join("\n")
    }

    function containsRun(lines, run) {
        for (let at = 0; at + run.length <= lines.length; ++at) {
            let same = true
            for (let i = 0; same && i < run.length; ++i)
                same = lines[at + i] === run[i]
            if (same)
                return true
        }
        return false
    }

    function initTestCase() {
        verify(timelineWritten, "the acquisition, recorders and model")
        compare(acquisitionTimelineModel.available, true)
    }

    function cleanup() {
        pseudoTranslation.enabled = false
    }

    function test_evidenceEventWithItsChainOfCustody() {
        const detail = acquisitionTimelineModel.detail("evidence:1")
        compare(TimelineDetails.buildEvidenceDetails(detail), screenshotText)
    }

    function test_recordingBoundaries_data() {
        return [
            { tag: "started", stableId: "video:coc:4", expected: recordingStartText },
            { tag: "ended", stableId: "video:coc:5", expected: recordingEndText }]
    }

    function test_recordingBoundaries(data) {
        const detail = acquisitionTimelineModel.detail(data.stableId)
        compare(TimelineDetails.buildVideoDetails(detail), data.expected)
    }

    // An overwrite the recorder paired with its addition: the value it replaced is kept.
    function test_cookieUpdateWithItsPreviousValue() {
        const detail = detailWhere("cookie", "UPDATED")
        const runId = detail.runId
        verify(runId.length > 0)
        const text = TimelineDetails.buildCookieDetails(detail)
        const head = [
            "EVENT IDENTITY",
            "==============",
            "Stable ID: cookie:" + runId + ":" + detail.sequence,
            "Run ID: " + runId,
            "Sequence: " + detail.sequence,
            "Event type: UPDATED",
            "Profile: main",
            "Observed UTC: " + detail.timestampUtc,
            "Chromium change cause: OVERWRITE+INSERTED",
            "Metadata fidelity: engine-bridge-qt-cookie-store-signal",
            "",
            "COOKIE IDENTITY AND PAYLOAD",
            "===========================",
            "Name (full):",
            "session",
            "",
            "Current value (full):",
            "two",
            "",
            "Previous value (full):",
            "one",
            "",
            "Domain: shop.test",
            "Path: /",
            "Path bytes (Base64): Lw==",
            "Equivalence key (Base64):",
            "OTpzaG9wLnRlc3QxOi83OnNlc3Npb24=",
            "",
            "Strict unique key (Base64):",
            "<unavailable>",
            "",
            "COOKIE ATTRIBUTES",
            "=================",
            "Session cookie: true",
            "Persistent: false",
            "Secure attribute: false",
            "Effective secure: <unavailable>",
            "HttpOnly: false",
            "SameSite: <unavailable>",
            "Priority: <unavailable>",
            "Domain cookie: false",
            "Host cookie: true",
            "",
            "TIMESTAMPS",
            "==========",
            "Created UTC: <unavailable>",
            "Created microseconds since Unix epoch: <unavailable>",
            "Expires UTC: <empty>",
            "Expires microseconds since Unix epoch: 0",
            "Last access UTC: <unavailable>",
            "Last access microseconds since Unix epoch: <unavailable>",
            "Last update UTC: <unavailable>",
            "Last update microseconds since Unix epoch: <unavailable>",
            "",
            "SOURCE",
            "======",
            "Source scheme: <unavailable>",
            "Source port: <unavailable>",
            "Source type: <unavailable>",
            "",
            // The engine gives no partition key: the recorder stores null, never false.
            "PARTITION KEY",
            "=============",
            "Partitioned: <unavailable>",
            "Derived partition key: <unavailable>",
            "Top-level site: <unavailable>",
            "Site debug string: <unavailable>",
            "Site opaque: <unavailable>",
            "Has cross-site ancestor: <unavailable>",
            "Has nonce: <unavailable>",
            "Nonce: <unavailable>",
            "From script: <unavailable>",
            "Serializable: <unavailable>",
            "Forbids unpartitioned access: <unavailable>",
            "",
            "RECORDER DETAILS",
            "================",
            "Derivation: engine-bridge-inferred-change-cause",
            "Source signal layer: QWebEngineCookieStore-cookieAdded-cookieRemoved-via-engine-bridge",
            "Details:",
            "Update: the cookie store removed the previous cookie and added its replacement for "
                + "the same equivalence key together; the engine bridge paired the two as "
                + "OVERWRITE+INSERTED (inferred).",
            "",
            "EVIDENCE RECORD JSON (FORMATTED)",
            "================================"].join("\n")
        compare(text.substring(0, head.length + 1), head + "\n")
        // The stored record as the model formatted it, four spaces a level, without the line
        // feed the model ends it with.
        const record = text.substring(head.length + 1)
        compare(record + "\n", detail.formattedRecordJson)
        verify(record.startsWith("{\n    \"changeCauseBasis\": "))
        verify(record.indexOf("\n    \"previousCookie\": {\n") > 0)
        verify(record.endsWith("\n}"))
    }

    // The timeline's own identity values, everything else from the stored observation, and
    // the observation again as two-space JSON rather than the model's four-space text.
    function test_certificateEventAgainstItsStoredRecord() {
        const detail = detailWhere("certificate")
        const stored = JSON.parse(detail.evidenceRecordJson)
        const text = build("certificate", detail)
        const lines = lineList(text)
        const expected = [
            "Schema version: 1",
            "Record type: TLS_CERTIFICATE_OBSERVATION",
            "Run ID: " + stored.runId,
            "Sequence: " + detail.sequence,
            "Event type: FIRST_OBSERVED",
            "Profile: main",
            "Observed UTC: " + detail.timestampUtc,
            "URL: https://a.localhost/",
            "Scheme: https",
            "Host: a.localhost",
            "Port: 443",
            "TLS protocol: " + stored.connection.tlsProtocol,
            "Leaf SHA-256: " + stored.leafSha256,
            "Subject display name: a.localhost",
            "Issuer display name: alpha Intermediate CA"]
        for (let i = 0; i < expected.length; ++i)
            verify(lines.indexOf(expected[i]) >= 0, expected[i])
        compare(stored.sequence, detail.sequence)
        compare(stored.profileId, detail.profile)
        const fingerprint = certificateHost.x509("alpha", "leaf", ["-fingerprint", "-sha256"])
        compare(stored.leafSha256, fingerprint.replace(/:/g, "").toLowerCase())
        compare(section(text, "EVIDENCE RECORD JSON (FORMATTED)"), JSON.stringify(stored, null, 2))
        verify(text.indexOf(detail.formattedRecordJson.trim()) < 0)
    }

    // Another source reads the same map through the generic layout, its source as stored.
    function test_genericEvent() {
        const detail = acquisitionTimelineModel.detail("evidence:2")
        detail.source = "Archive"
        const formatted = detail.formattedRecordJson
        compare(TimelineDetails.buildGenericDetails(detail), [
            "TIMELINE EVENT",
            "==============",
            "Stable ID: evidence:2",
            "Source: Archive",
            "Type: PageSource",
            "Observed UTC: 2026-01-01T00:00:00.020Z",
            "Title: PageSource",
            "Details: page.html",
            "",
            "SOURCE RECORD",
            "============="].join("\n") + "\n" + formatted.substring(0, formatted.length - 1))
    }

    // The model ends its formatted JSON with a line feed; no text does.
    function test_noTextEndsInALineFeed() {
        const all = events()
        verify(all.length >= 7)
        for (let i = 0; i < all.length; ++i) {
            const detail = acquisitionTimelineModel.detail(all[i].stableId)
            const texts = [build(detail.source, detail), build("generic", detail)]
            for (let j = 0; j < texts.length; ++j)
                verify(!texts[j].endsWith("\n"), all[i].stableId)
        }
        verify(acquisitionTimelineModel.detail("evidence:1").formattedRecordJson.endsWith("\n"))
    }

    function cookieEvent(cookie, recordChanges) {
        return { source: "cookie", record: Object.assign({ cookie: cookie }, recordChanges) }
    }

    function cyclic() {
        const value = { name: "loop" }
        value.self = value
        return value
    }

    // Each row: the builder, its detail, and runs of consecutive lines the text must hold or
    // the whole text.
    function test_rules_data() {
        const twoSpace = JSON.stringify({ a: 1, b: { c: null } }, null, 2)
        return [
            { tag: "no cookie map: values and flags unavailable",
              source: "cookie", detail: { source: "cookie", record: { derivation: "d" } },
              runs: [["Name (full):", "<unavailable>", ""], ["Domain: <unavailable>"],
                     ["Session cookie: <unavailable>", "Persistent: <unavailable>"],
                     ["Partitioned: <unavailable>"], ["Derivation: d"]] },
            { tag: "empty cookie value", source: "cookie", detail: cookieEvent({ value: "" }),
              runs: [["Current value (full):", "<empty>", ""]] },
            { tag: "no previous cookie", source: "cookie",
              detail: cookieEvent({ value: "v" }, { previousCookie: null }),
              runs: [["Previous value (full):", "<unavailable>", "", "Domain: <unavailable>"]] },
            { tag: "previous cookie of an empty value", source: "cookie",
              detail: cookieEvent({ value: "v" }, { previousCookie: { value: "" } }),
              runs: [["Previous value (full):", "<empty>", ""]] },
            { tag: "flag stored as the text false", source: "cookie",
              detail: cookieEvent({ sessionCookie: "false", persistent: 0, httpOnly: NaN }),
              runs: [["Session cookie: true", "Persistent: false"], ["HttpOnly: false"]] },
            { tag: "derived key from the site debug string", source: "cookie",
              detail: cookieEvent({ partitioned: true, partitionKey: {
                  topLevelSite: "", siteDebugString: "https://top.test", hasNonce: false } }),
              runs: [["Partitioned: true", "Derived partition key: https://top.test",
                      "Top-level site: <empty>", "Site debug string: https://top.test",
                      "Site opaque: <unavailable>", "Has cross-site ancestor: <unavailable>",
                      "Has nonce: false"]] },
            { tag: "derived key from the top-level site", source: "cookie",
              detail: cookieEvent({ partitionKey: { topLevelSite: "https://a.test",
                                                    siteDebugString: "https://b.test" } }),
              runs: [["Derived partition key: https://a.test"]] },
            { tag: "derived key missing", source: "cookie",
              detail: cookieEvent({ partitionKey: { nonce: "n1" } }),
              runs: [["Derived partition key: <unavailable>"], ["Nonce: n1"]] },
            { tag: "change cause empty: no fallback", source: "cookie",
              detail: cookieEvent({}, { chromiumChangeCause: "", changeCause: "EXPLICIT" }),
              runs: [["Chromium change cause: <empty>"]] },
            { tag: "change cause null: fallback", source: "cookie",
              detail: cookieEvent({}, { chromiumChangeCause: null, changeCause: "EXPLICIT" }),
              runs: [["Chromium change cause: EXPLICIT"]] },
            { tag: "microseconds as plain digits", source: "cookie",
              detail: cookieEvent({ creationTimeMicrosecondsSinceUnixEpoch: 1767225600123456,
                                    sourcePort: 443 }),
              runs: [["Created microseconds since Unix epoch: 1767225600123456"],
                     ["Source port: 443"]] },
            { tag: "value keeps its line breaks, one empty line before the next title",
              source: "cookie", detail: cookieEvent({ strictUniqueKeyBase64: "a\nb" }),
              runs: [["Strict unique key (Base64):", "a", "b", "", "COOKIE ATTRIBUTES",
                      "================="]] },
            { tag: "details as two-space JSON, one empty line before the record",
              source: "cookie", detail: cookieEvent({}, { details: { a: 1, b: { c: null } } }),
              runs: [["Details:"].concat(twoSpace.split("\n"))
                         .concat(["", "EVIDENCE RECORD JSON (FORMATTED)", "=".repeat(32)])] },
            { tag: "details that contain themselves", source: "cookie",
              detail: cookieEvent({}, { details: cyclic() }),
              runs: [["Details:", "[object Object]", ""]] },
            { tag: "empty formatted record: the record as two-space JSON", source: "cookie",
              detail: { record: { a: 1, b: { c: null } }, formattedRecordJson: "",
                        formattedEvidenceJson: "{ \"other\": true }" },
              runs: [["================================"].concat(twoSpace.split("\n"))] },
            { tag: "formatted record false: no later key", source: "generic",
              detail: { formattedRecordJson: false, formattedEvidenceJson: "later" },
              runs: [["SOURCE RECORD", "=============", "false"]] },
            { tag: "null formatted record: the next key", source: "evidence",
              detail: { formattedRecordJson: null, formattedEvidenceJson: "as formatted",
                        evidenceRecordJson: "{}" },
              runs: [["DATABASE RECORD (FORMATTED)", "===========================",
                      "as formatted"]] },
            { tag: "no detail map", source: "cookie", detail: null,
              runs: [["Stable ID: <unavailable>", "Run ID: <unavailable>"],
                     ["Session cookie: <unavailable>"],
                     ["================================", "<unavailable>"]] },
            { tag: "evidence: empty chain of custody", source: "evidence",
              detail: { chainOfCustody: {} },
              runs: [["CHAIN OF CUSTODY", "================", "<unavailable>", "",
                      "DATABASE RECORD (FORMATTED)"]] },
            { tag: "evidence: chain of custody with null members", source: "evidence",
              detail: { chainOfCustody: { ID: 7, Remote_IP: null, URL: "" } },
              runs: [["================", "{", "  \"ID\": 7,", "  \"Remote_IP\": null,",
                      "  \"URL\": \"\"", "}", ""]] },
            { tag: "evidence: display name before file name", source: "evidence",
              detail: { displayName: "Shown.pdf", fileName: "stored.pdf" },
              runs: [["File name: Shown.pdf"]] },
            { tag: "evidence: the record's keys after the detail's", source: "evidence",
              detail: { url: "https://detail.test/", record: { URL: "https://record.test/",
                        FileName: "record.png", SHA2_256: "ab", sha2_256: "cd", ID: 9 } },
              runs: [["Evidence row ID: 9"], ["File name: record.png"],
                     ["URL: https://detail.test/"], ["SHA2-256: cd"]] },
            { tag: "evidence: empty description block", source: "evidence",
              detail: { description: "" },
              runs: [["Description:", "<empty>", "", "File name: <unavailable>"]] },
            { tag: "evidence: no detail map", source: "evidence", detail: undefined,
              runs: [["Stable ID: <unavailable>"], ["CHAIN OF CUSTODY", "================",
                      "<unavailable>"], ["===========================", "<unavailable>"]] },
            { tag: "generic: source as stored, markup as written", source: "generic",
              detail: { source: "Bookmark", title: "<b>bold</b>", secondary: "" },
              runs: [["Source: Bookmark"], ["Title: <b>bold</b>", "Details: <empty>", "",
                      "SOURCE RECORD", "=============", "<unavailable>"]] },
            { tag: "generic: a map in a plain field on one line", source: "generic",
              detail: { title: { a: [1, 2] }, record: false },
              runs: [["Title: {\"a\":[1,2]}"], ["=============", "false"]] },
            { tag: "certificate: timeline values over the record's", source: "certificate",
              detail: { sequence: 4, subtype: "CHANGED", profile: "", timestampUtc: "T",
                        domainOrHost: "host.test",
                        record: { host: "record.test", sequence: 99, url: "https://u.test/",
                                  port: 8443, leafSha256: "ff",
                                  connection: { tlsProtocol: "TLS 1.2",
                                                certificateStatus: "VALID",
                                                certificateHasError: false } } },
              runs: [["Sequence: 4", "Event type: CHANGED", "Profile: <empty>",
                      "Observed UTC: T", "URL: https://u.test/"],
                     ["Host: host.test", "Port: 8443"],
                     ["Certificate status: VALID", "Certificate has error: false",
                      "TLS protocol: TLS 1.2"], ["Leaf SHA-256: ff"]] },
            { tag: "certificate: no host, record as a text", source: "certificate",
              detail: { record: "{\"url\": \"https://text.test/\"}" },
              runs: [["Host: <unavailable>"], ["URL: <unavailable>"],
                     ["EVIDENCE RECORD JSON (FORMATTED)", "=".repeat(32), "{}"]] },
            { tag: "video without a detail map", source: "video", detail: null,
              expected: "CHAIN OF CUSTODY\n================\n<unavailable>" },
            { tag: "video chain without members", source: "video",
              detail: { chainOfCustody: {}, record: { chainOfCustody: { ID: 1 } } },
              expected: "CHAIN OF CUSTODY\n================\n<unavailable>" },
            { tag: "video chain of null and blank members", source: "video",
              detail: { chainOfCustody: { URL: null, Evidence_Filename: " \t", Remote_IP: "" } },
              expected: "CHAIN OF CUSTODY\n================\n{}" },
            { tag: "video chain from the record", source: "video",
              detail: { chainOfCustody: null, record: { chainOfCustody: { ID: 1, URL: "" } } },
              expected: "CHAIN OF CUSTODY\n================\n{\n  \"ID\": 1\n}" },
            { tag: "formatted record ending in line feeds", source: "generic",
              detail: { formattedRecordJson: "{\n}\r\n\n" },
              expected: ["TIMELINE EVENT", "==============", "Stable ID: <unavailable>",
                         "Source: <unavailable>", "Type: <unavailable>",
                         "Observed UTC: <unavailable>", "Title: <unavailable>",
                         "Details: <unavailable>", "", "SOURCE RECORD", "=============", "{",
                         "}"].join("\n") }]
    }

    function test_rules(data) {
        const text = build(data.source, data.detail)
        if (data.expected !== undefined)
            compare(text, data.expected)
        const lines = lineList(text)
        const runs = data.runs === undefined ? [] : data.runs
        for (let i = 0; i < runs.length; ++i)
            verify(containsRun(lines, runs[i]), JSON.stringify(runs[i]) + "\n" + text)
        verify(!text.endsWith("\n"))
    }

    function test_adapterShape() {
        const record = { url: "https://u.test/", connection: { tlsProtocol: null } }
        const detail = { sequence: 3, domainOrHost: "", record: record }
        compare(TimelineDetails.certificateAdapter(detail),
                { sequence: 3, host: "", url: "https://u.test/", evidenceRecordJson: record })
        compare(TimelineDetails.certificateAdapter(null), { evidenceRecordJson: {} })
    }

    // A generator of its own, so that a failure repeats.
    function randomSource(seed) {
        let state = seed >>> 0
        return function() {
            state = (state + 0x6d2b79f5) >>> 0
            let t = state
            t = Math.imul(t ^ (t >>> 15), t | 1)
            t ^= t + Math.imul(t ^ (t >>> 7), t | 61)
            return ((t ^ (t >>> 14)) >>> 0) / 4294967296
        }
    }

    readonly property var readKeys: ["record", "cookie", "previousCookie", "partitionKey",
        "connection", "chainOfCustody", "details", "formattedRecordJson",
        "formattedEvidenceJson", "evidenceRecordJson", "value", "name", "topLevelSite",
        "siteDebugString", "stableId", "source", "displayName", "fileName", "url",
        "verifiedChain", "receivedChain", "publicKey", "alternativeNames", "extensions",
        "sessionCookie", "timestampUtc", "ID"]

    function randomValue(random, depth, made) {
        const pick = Math.floor(random() * 14)
        switch (depth > 3 ? pick % 8 : pick) {
        case 0: return undefined
        case 1: return null
        case 2: return random() < 0.5
        case 3: return [0, -1, NaN, Infinity, 1e21, 1767225600123456][Math.floor(random() * 6)]
        case 4: return ["", " ", "false", "x\n", "<b>y</b>", "{\"a\":", "z\r\n"][
                    Math.floor(random() * 7)]
        case 5: return new Date(random() < 0.5 ? NaN : 1767225600000)
        case 6: return "plain"
        case 7: return made.length > 0 ? made[Math.floor(random() * made.length)] : {}
        case 8: case 9: case 10: {
            const list = []
            made.push(list)
            const length = Math.floor(random() * 4)
            for (let i = 0; i < length; ++i)
                list.push(randomValue(random, depth + 1, made))
            return list
        }
        default: {
            const map = {}
            made.push(map)
            const count = Math.floor(random() * 6)
            for (let i = 0; i < count; ++i)
                map[readKeys[Math.floor(random() * readKeys.length)]] =
                    randomValue(random, depth + 1, made)
            return map
        }
        }
    }

    function test_arbitraryMapsNeverThrow() {
        const random = randomSource(20260101)
        const sources = ["cookie", "certificate", "evidence", "video", "generic"]
        for (let round = 0; round < 400; ++round) {
            const detail = randomValue(random, 0, [])
            for (let i = 0; i < sources.length; ++i) {
                let text
                try {
                    text = build(sources[i], detail)
                } catch (error) {
                    fail("round " + round + ", " + sources[i] + ": " + error)
                }
                compare(typeof text, "string")
                verify(!text.endsWith("\n"), "round " + round + ", " + sources[i])
            }
        }
    }

    function test_notTranslated() {
        const details = events().map(event => acquisitionTimelineModel.detail(event.stableId))
        const plain = details.map(detail => build(detail.source, detail))
        const sources = ["cookie", "evidence", "video", "generic"]
        const empty = sources.map(source => build(source, null))
        pseudoTranslation.enabled = true
        compare(qsTr("Host"), "~Host~~", "the translator is in place")
        compare(details.map(detail => build(detail.source, detail)), plain)
        compare(sources.map(source => build(source, null)), empty)
    }
}
