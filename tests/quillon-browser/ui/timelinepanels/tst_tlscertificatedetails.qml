import QtQuick
import QtTest
import "qrc:/TlsCertificateDetails.js" as CertificateDetails

TestCase {
    name: "TlsCertificateDetails"

    readonly property var headings: [
        { title: "OBSERVATION IDENTITY", length: 20 }, { title: "TLS CONNECTION", length: 14 },
        { title: "CERTIFICATE FINGERPRINTS", length: 24 },
        { title: "VERIFIED CERTIFICATE CHAIN", length: 26 },
        { title: "RECEIVED CERTIFICATE CHAIN", length: 26 },
        { title: "EVIDENCE RECORD JSON (FORMATTED)", length: 32 }]
    // The labels of sections 1 to 3, in order.
    readonly property var topLabels: ["Schema version", "Record type", "Run ID", "Sequence",
        "Event type", "Profile", "Observed UTC", "URL", "Scheme", "Host", "Port",
        "Terminal status", "Source TLS info schema version", "Certificate status",
        "Certificate has error", "TLS protocol", "Cipher suite", "TLS version ID", "Key exchange",
        "Cipher", "Message authentication", "AEAD", "TLS 1.3", "Issued by known root",
        "Public-key pinning bypassed", "Client certificate sent", "Encrypted ClientHello",
        "Handshake type", "Handshake type (raw)", "Key exchange group",
        "Key exchange group (raw)", "Peer signature algorithm",
        "Peer signature algorithm (raw)", "Navigation ID", "Network error code",
        "Connection info", "Connection info (raw)", "Connection status", "Remote endpoint",
        "Navigation committed", "Error page", "Response cached", "Fatal certificate error",
        "Public-key hashes", "Public-key SHA-256 hashes", "Signed certificate timestamps",
        "CT policy compliance", "OCSP response status", "OCSP revocation status",
        "Leaf SHA-256", "Verified chain SHA-256", "Received chain SHA-256",
        "Previous leaf SHA-256", "Previous chain SHA-256"]
    // What the input itself gives.
    readonly property var inputLabels: ["Sequence", "Event type", "Profile", "Observed UTC", "URL",
        "Host", "Port", "Certificate status", "Certificate has error", "TLS protocol",
        "Leaf SHA-256"]

    function certificate(index, changes) {
        return Object.assign({
            chainIndex: index, sha256: "aa0" + index, sha1: "bb0" + index, version: "3",
            serialHex: "0c0" + index, subjectDisplayName: "leaf.localhost",
            issuerDisplayName: "Test Intermediate", effectiveUtc: "2026-01-01T00:00:00.000Z",
            expiryUtc: "2026-02-01T00:00:00.000Z", isBlacklisted: false, isSelfSigned: false,
            subjectAttributes: { CN: ["leaf.localhost"] }, issuerAttributes: { O: ["Test"] },
            alternativeNames: { dns: ["localhost"], email: [], ip: ["127.0.0.1"] },
            publicKey: { algorithm: "EC", length: 256, type: "PUBLIC",
                         pem: "-----BEGIN PUBLIC KEY-----\nKEY\n-----END PUBLIC KEY-----",
                         derBase64: "S0VZ" },
            extensions: [{ oid: "2.5.29.19", name: "basicConstraints", critical: true,
                           supported: true, value: "CA:FALSE" }],
            pem: "-----BEGIN CERTIFICATE-----\nCERT\n-----END CERTIFICATE-----",
            derBase64: "Q0VSVA=="
        }, changes || {})
    }

    function record(changes, connectionChanges) {
        return Object.assign({
            schemaVersion: 1, recordType: "TLS_CERTIFICATE_OBSERVATION", runId: "run-1",
            scheme: "https", terminalStatus: "SUCCEEDED", sourceTlsInfoSchemaVersion: 2,
            tlsVersionId: 772, navigationId: 9007199254740993, netErrorCode: 0,
            remoteEndpoint: "127.0.0.1:8443", committed: true, publicKeyHashes: ["sha256/x"],
            verifiedChainSha256: "cc01", receivedChainSha256: "dd01",
            previousLeafSha256: "ee01", previousChainSha256: "ff01",
            connection: Object.assign({ certificateStatus: 4, certificateHasError: true,
                                        tlsProtocol: "TLS 1.3", cipherSuite: 4865, aead: true,
                                        tls13: true, netErrorCode: 7 }, connectionChanges || {}),
            verifiedChain: [certificate(0), certificate(1)],
            receivedChain: [certificate(0)]
        }, changes || {})
    }

    // The row the recorder lists for that record.
    function liveRow(evidence, changes) {
        return Object.assign({
            sequence: 7, eventType: "CHANGED", profileId: "main",
            observedAtUtc: "2026-01-02T03:04:05.678Z", url: "https://leaf.localhost:8443/a",
            host: "leaf.localhost", port: 8443, tlsProtocol: "TLS 1.3", certificateStatus: 4,
            certificateHasError: true, leafSha256: "aa00", leafSubject: "not read",
            evidenceRecordJson: JSON.stringify(evidence === undefined ? record() : evidence)
        }, changes || {})
    }

    function lineList(text) { return text.split("\n") }

    // The value after "label: ", or the line after "label:" for a block.
    function valueOf(text, label) {
        const lines = lineList(text)
        for (let i = 0; i < lines.length; ++i) {
            if (lines[i] === label + ":")
                return lines[i + 1]
            if (lines[i].startsWith(label + ": "))
                return lines[i].substring(label.length + 2)
        }
        fail("no line " + label)
    }

    function section(text, title) {
        const lines = lineList(text)
        const start = lines.indexOf(title) + 2
        const next = headings.map(heading => lines.indexOf(heading.title)).filter(at => at >= start)
        const end = next.length > 0 ? Math.min.apply(null, next) - 1 : lines.length
        return lines.slice(start, end)
    }

    function lastSection(text) {
        return section(text, "EVIDENCE RECORD JSON (FORMATTED)").join("\n")
    }

    function cleanup() {
        pseudoTranslation.enabled = false
    }

    function test_layout() {
        const text = CertificateDetails.buildDetails(liveRow())
        const lines = lineList(text)
        let at = -1
        for (let i = 0; i < headings.length; ++i) {
            const found = lines.indexOf(headings[i].title)
            verify(found > at, headings[i].title)
            compare(lines[found + 1], "=".repeat(headings[i].length))
            if (i > 0)
                compare(lines[found - 1], "")
            at = found
        }
        const labels = lines.slice(0, lines.indexOf("VERIFIED CERTIFICATE CHAIN"))
                            .filter(line => line.indexOf(": ") > 0)
                            .map(line => line.substring(0, line.indexOf(": ")))
        compare(labels, topLabels)
        const verified = section(text, "VERIFIED CERTIFICATE CHAIN")
        compare(verified.slice(0, 4), ["", "CERTIFICATE 1 (chain index 0)", "-".repeat(48),
                                       "SHA-256: aa00"])
        verify(verified.indexOf("CERTIFICATE 2 (chain index 1)") > 0)
        verify(!text.endsWith("\n"))
        compare(JSON.parse(lastSection(text)).runId, "run-1")
        compare(lastSection(text), JSON.stringify(record(), null, 2))
    }

    function test_certificateBlock() {
        const block = section(CertificateDetails.buildDetails(liveRow()),
                              "RECEIVED CERTIFICATE CHAIN")
        compare(block, ["", "CERTIFICATE 1 (chain index 0)", "-".repeat(48),
            "SHA-256: aa00", "SHA-1: bb00", "Version: 3", "Serial (hex): 0c00",
            "Subject display name: leaf.localhost", "Issuer display name: Test Intermediate",
            "Effective UTC: 2026-01-01T00:00:00.000Z", "Expiry UTC: 2026-02-01T00:00:00.000Z",
            "Blacklisted: false", "Self-signed: false",
            "Subject attributes:", "  CN: [", "    \"leaf.localhost\"", "  ]",
            "Issuer attributes:", "  O: [", "    \"Test\"", "  ]",
            "Alternative DNS names: [", "  \"localhost\"", "]",
            "Alternative email names: []",
            "Alternative IP addresses: [", "  \"127.0.0.1\"", "]",
            "Public key algorithm: EC", "Public key length: 256", "Public key type: PUBLIC",
            "Public key PEM:", "-----BEGIN PUBLIC KEY-----", "KEY", "-----END PUBLIC KEY-----",
            "Public key DER (Base64):", "S0VZ",
            "Extensions:", "  Extension 1:", "  {", "    \"oid\": \"2.5.29.19\",",
            "    \"name\": \"basicConstraints\",", "    \"critical\": true,",
            "    \"supported\": true,", "    \"value\": \"CA:FALSE\"", "  }",
            "Certificate PEM:", "-----BEGIN CERTIFICATE-----", "CERT", "-----END CERTIFICATE-----",
            "Certificate DER (Base64):", "Q0VSVA=="])
    }

    // Inputs that give no record: every record and connection line reads <unavailable>.
    function test_noRecord_data() {
        return [
            { tag: "null input", input: null, json: "{}" },
            { tag: "undefined input", input: undefined, json: "{}" },
            { tag: "not JSON", input: liveRow(undefined, { evidenceRecordJson: "{not json" }),
              json: "{not json" },
            { tag: "empty evidence", input: liveRow(undefined, { evidenceRecordJson: "" }),
              json: "<empty>" },
            { tag: "number root", input: liveRow(undefined, { evidenceRecordJson: "12" }),
              json: "12" },
            { tag: "string root", input: liveRow(undefined, { evidenceRecordJson: "\"x\"" }),
              json: "\"x\"" },
            { tag: "array root", input: liveRow(undefined, { evidenceRecordJson: "[1,{\"a\":2}]" }),
              json: "[\n  1,\n  {\n    \"a\": 2\n  }\n]" },
            { tag: "unreadable review record",
              input: { sequence: 9, eventType: "REOBSERVED", profileId: "split",
                       observedAtUtc: "2026-01-02T03:04:05.678Z", url: "https://b.localhost/",
                       host: "b.localhost", port: -1, tlsProtocol: "TLS 1.2",
                       certificateStatus: 0, certificateHasError: false, leafSha256: "ab",
                       runId: "not read", detailAvailable: false, detailError: "gone" },
              json: "<unavailable>",
              kept: ["9", "REOBSERVED", "split", "2026-01-02T03:04:05.678Z",
                     "https://b.localhost/", "b.localhost", "-1", "0", "false", "TLS 1.2",
                     "ab"] }
        ]
    }
    function test_noRecord(data) {
        const text = CertificateDetails.buildDetails(data.input)
        const keptInput = data.kept !== undefined
        const inputOwn = liveRow(undefined, {})
        for (const label of topLabels) {
            const given = inputLabels.indexOf(label)
            let expected = "<unavailable>"
            if (keptInput && given >= 0)
                expected = data.kept[given]
            else if (data.input && given >= 0)
                expected = label === "Certificate has error" ? "true"
                         : String(inputOwn[["sequence", "eventType", "profileId", "observedAtUtc",
                               "url", "host", "port", "certificateStatus", "certificateHasError",
                               "tlsProtocol", "leafSha256"][given]])
            compare(valueOf(text, label), expected, label)
        }
        compare(section(text, "VERIFIED CERTIFICATE CHAIN"), ["<unavailable>"])
        compare(section(text, "RECEIVED CERTIFICATE CHAIN"), ["<unavailable>"])
        compare(lastSection(text), data.json)
    }

    // One line of a live row over a record with one change.
    function test_line_data() {
        const noExtensions = certificate(0)
        delete noExtensions.extensions
        const noIndex = certificate(0)
        delete noIndex.chainIndex
        return [
            { tag: "first observation leaf", changes: { previousLeafSha256: "" },
              label: "Previous leaf SHA-256", expected: "<empty>" },
            { tag: "first observation chain", changes: { previousChainSha256: "" },
              label: "Previous chain SHA-256", expected: "<empty>" },
            { tag: "false as written", connection: { aead: false }, label: "AEAD",
              expected: "false" },
            { tag: "missing boolean", label: "Issued by known root", expected: "<unavailable>" },
            { tag: "zero status", row: { certificateStatus: 0 }, label: "Certificate status",
              expected: "0" },
            { tag: "port -1", row: { port: -1 }, label: "Port", expected: "-1" },
            { tag: "empty string", changes: { terminalStatus: "" }, label: "Terminal status",
              expected: "<empty>" },
            { tag: "record before connection", label: "Network error code", expected: "0" },
            { tag: "connection when record lacks it", changes: { netErrorCode: null },
              label: "Network error code", expected: "7" },
            { tag: "input status null", row: { certificateStatus: null },
              label: "Certificate status", expected: "<unavailable>" },
            { tag: "input status undefined", row: { certificateStatus: undefined },
              connection: { certificateStatus: 12 }, label: "Certificate status",
              expected: "12" },
            { tag: "engine gave no status", row: { certificateStatus: 0 },
              connection: { certificateStatus: null }, label: "Certificate status",
              expected: "<unavailable>" },
            { tag: "engine gave no error flag", row: { certificateHasError: false },
              connection: { certificateHasError: null }, label: "Certificate has error",
              expected: "<unavailable>" },
            { tag: "engine gave no protocol", row: { tlsProtocol: "" },
              connection: { tlsProtocol: null }, label: "TLS protocol",
              expected: "<unavailable>" },
            { tag: "extensions missing", changes: { receivedChain: [noExtensions] },
              label: "Extensions", expected: "  <unavailable>" },
            { tag: "extensions empty",
              changes: { receivedChain: [certificate(0, { extensions: [] })] },
              label: "Extensions", expected: "  []" },
            { tag: "attributes without keys",
              changes: { receivedChain: [certificate(0, { subjectAttributes: {} })] },
              label: "Subject attributes", expected: "  <empty>" },
            { tag: "attributes not an object",
              changes: { receivedChain: [certificate(0, { subjectAttributes: "CN=x" })] },
              label: "Subject attributes", expected: "  <unavailable>" },
            { tag: "no chain index", changes: { receivedChain: [certificate(0), noIndex] },
              heading: "CERTIFICATE 2 (chain index 1)" }
        ]
    }
    function test_line(data) {
        const row = liveRow(record(data.changes, data.connection), data.row)
        if (data.row && "certificateStatus" in data.row && data.row.certificateStatus === undefined)
            delete row.certificateStatus
        const text = CertificateDetails.buildDetails(row)
        const received = section(text, "RECEIVED CERTIFICATE CHAIN")
        if (data.heading !== undefined)
            verify(received.indexOf(data.heading) > 0, data.heading)
        else if (data.changes && data.changes.receivedChain)
            compare(valueOf(received.join("\n"), data.label), data.expected)
        else
            compare(valueOf(text, data.label), data.expected)
    }

    function test_chainShapes_data() {
        return [
            { tag: "empty received chain", changes: { receivedChain: [], receivedChainSha256: "" },
              title: "RECEIVED CERTIFICATE CHAIN", lines: ["<unavailable>"] },
            { tag: "null received chain", changes: { receivedChain: null },
              title: "RECEIVED CERTIFICATE CHAIN", lines: ["<unavailable>"] },
            { tag: "chain not an array", changes: { verifiedChain: { sha256: "x" } },
              title: "VERIFIED CERTIFICATE CHAIN", lines: ["<unavailable>"] }
        ]
    }
    function test_chainShapes(data) {
        const text = CertificateDetails.buildDetails(liveRow(record(data.changes)))
        compare(section(text, data.title), data.lines)
    }

    function test_elementNotObject() {
        const text = CertificateDetails.buildDetails(
            liveRow(record({ receivedChain: [certificate(0), "junk"] })))
        const lines = section(text, "RECEIVED CERTIFICATE CHAIN")
        const second = lines.slice(lines.indexOf("CERTIFICATE 2 (chain index 1)"))
        compare(second[1], "-".repeat(48))
        const values = second.slice(2).filter(line => line.indexOf(": ") > 0)
        verify(values.length > 10)
        for (const line of values)
            compare(line.substring(line.indexOf(": ") + 2), "<unavailable>", line)
        for (const label of ["Subject attributes:", "Issuer attributes:", "Extensions:"])
            compare(second[second.indexOf(label) + 1], "  <unavailable>", label)
    }

    function test_twoExtensions() {
        const two = [{ oid: "1", critical: false }, { oid: "2", critical: true }]
        const lines = lineList(CertificateDetails.buildDetails(
            liveRow(record({ receivedChain: [certificate(0, { extensions: two })] }))))
        const at = lines.lastIndexOf("Extensions:")
        compare(lines.slice(at, at + 10), ["Extensions:",
            "  Extension 1:", "  {", "    \"oid\": \"1\",", "    \"critical\": false", "  }",
            "  Extension 2:", "  {", "    \"oid\": \"2\",", "    \"critical\": true"])
    }

    function test_pemWithLineFeed() {
        const pem = "-----BEGIN CERTIFICATE-----\nCERT\n-----END CERTIFICATE-----\n"
        const lines = lineList(CertificateDetails.buildDetails(
            liveRow(record({ receivedChain: [certificate(0, { pem: pem })] }))))
        const at = lines.lastIndexOf("Certificate PEM:")
        compare(lines.slice(at, at + 6), ["Certificate PEM:", "-----BEGIN CERTIFICATE-----",
                                          "CERT", "-----END CERTIFICATE-----", "",
                                          "Certificate DER (Base64):"])
    }

    function test_recordAsObject() {
        const asObject = liveRow(undefined, { evidenceRecordJson: record() })
        compare(CertificateDetails.buildDetails(asObject),
                CertificateDetails.buildDetails(liveRow()))
    }

    function test_valueRules_data() {
        return [
            { tag: "complete null", got: CertificateDetails.completeText(null), expected: "<unavailable>" },
            { tag: "complete zero", got: CertificateDetails.completeText(0), expected: "0" },
            { tag: "complete empty", got: CertificateDetails.completeText(""), expected: "<empty>" },
            { tag: "complete array", got: CertificateDetails.completeText([1, 2]), expected: "1,2" },
            { tag: "boolean string false", got: CertificateDetails.booleanText("false"),
              expected: "true" },
            { tag: "boolean NaN", got: CertificateDetails.booleanText(NaN), expected: "false" },
            { tag: "valueOr empty kept", got: CertificateDetails.valueOr({ a: "" }, "a", "f"),
              expected: "" },
            { tag: "valueOr null falls back", got: CertificateDetails.valueOr({ a: null }, "a", "f"),
              expected: "f" },
            { tag: "valueOr no object", got: CertificateDetails.valueOr(null, "a", "f"),
              expected: "f" },
            { tag: "parse null text", got: CertificateDetails.parseEvidence("null"), expected: null },
            { tag: "parse boolean", got: CertificateDetails.parseEvidence("true"), expected: true },
            { tag: "formatted missing", got: CertificateDetails.formattedEvidence(undefined),
              expected: "<unavailable>" },
            { tag: "scalarOrJson empty object", got: CertificateDetails.scalarOrJson({}),
              expected: "{}" },
            { tag: "scalarOrJson cycle", got: CertificateDetails.scalarOrJson(cyclic()),
              expected: "[object Object]" },
            { tag: "formatted cycle", got: CertificateDetails.formattedEvidence(cyclic()),
              expected: "[object Object]" }
        ]
    }
    function cyclic() {
        let value = { a: 1 }
        value.self = value
        return value
    }

    function test_valueRules(data) {
        compare(data.got, data.expected)
    }

    function test_notTranslated() {
        const plain = CertificateDetails.buildDetails(liveRow())
        const none = CertificateDetails.buildDetails(null)
        pseudoTranslation.enabled = true
        compare(qsTr("Host"), "~Host~~", "the translator is in place")
        compare(CertificateDetails.buildDetails(liveRow()), plain)
        compare(CertificateDetails.buildDetails(null), none)
    }
}
