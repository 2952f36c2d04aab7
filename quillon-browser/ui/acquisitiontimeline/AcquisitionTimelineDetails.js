// The complete, copyable record of one timeline event, one builder per source, and the
// reshaping of a certificate event into the row the certificate report takes. Fixed English,
// since it is copied as evidence: every value whole, a missing one as a marker, and no input
// that makes a builder throw.
.pragma library
.import "qrc:/TlsCertificateDetails.js" as CertificateDetails

const Unavailable = "<unavailable>"
const Empty = "<empty>"

function isAbsent(value) {
    return value === undefined || value === null
}

function isStructured(value) {
    return value !== null && typeof value === "object" && !(value instanceof Date)
}

// A map that came through a plain field still shows its content, on one line.
function plainText(value) {
    if (value instanceof Date)
        return isNaN(value.getTime()) ? "Invalid Date" : value.toISOString()
    try {
        if (isStructured(value)) {
            const json = JSON.stringify(value)
            if (json !== undefined)
                return json
        }
        return String(value)
    } catch (error) {
        return Object.prototype.toString.call(value)
    }
}

function completeText(value) {
    if (isAbsent(value))
        return Unavailable
    const text = plainText(value)
    return text.length === 0 ? Empty : text
}

// Truth, not wording: the text "false" is a true value.
function booleanText(value) {
    if (isAbsent(value))
        return Unavailable
    return value ? "true" : "false"
}

function addHeading(lines, title) {
    lines.push(title)
    lines.push("=".repeat(title.length))
}

function addField(lines, label, value) {
    lines.push(label + ": " + completeText(value))
}

function addFlag(lines, label, value) {
    addField(lines, label, booleanText(value))
}

// Ends with the empty line that also parts it from a following heading.
function addBlock(lines, label, value) {
    lines.push(label + ":")
    lines.push(completeText(value))
    lines.push("")
}

function stringify(value) {
    if (isAbsent(value))
        return Unavailable
    if (!isStructured(value))
        return completeText(value)
    try {
        const json = JSON.stringify(value, null, 2)
        return json === undefined ? completeText(value) : json
    } catch (error) {
        return completeText(value)
    }
}

function first(object, names, fallback) {
    if (!object || !Array.isArray(names))
        return fallback
    for (let i = 0; i < names.length; ++i) {
        const value = object[names[i]]
        if (!isAbsent(value))
            return value
    }
    return fallback
}

function trueOr(value, fallback) {
    return value ? value : fallback
}

function recordOf(detail) {
    return trueOr(first(detail, ["record"]), {})
}

function membersOf(value) {
    return value !== null && typeof value === "object" ? Object.keys(value) : []
}

// The first present key decides, also when it holds the empty text.
function formattedRecord(detail) {
    const formatted =
        first(detail, ["formattedRecordJson", "formattedEvidenceJson", "evidenceRecordJson"])
    if (!isAbsent(formatted) && formatted !== "")
        return stringify(formatted)
    return stringify(first(detail, ["record"]))
}

// The model's indented JSON ends in a line feed, which would otherwise end the text.
function joined(lines) {
    return lines.join("\n").replace(/(\r?\n)+$/, "")
}

function detailField(lines, detail, label, key) {
    addField(lines, label, first(detail, [key]))
}

function addCookieIdentity(lines, detail, record, cookie) {
    addHeading(lines, "EVENT IDENTITY")
    detailField(lines, detail, "Stable ID", "stableId")
    detailField(lines, detail, "Run ID", "runId")
    detailField(lines, detail, "Sequence", "sequence")
    detailField(lines, detail, "Event type", "subtype")
    detailField(lines, detail, "Profile", "profile")
    detailField(lines, detail, "Observed UTC", "timestampUtc")
    addField(lines, "Chromium change cause",
             first(record, ["chromiumChangeCause", "changeCause"]))
    addField(lines, "Metadata fidelity", cookie.metadataFidelity)
    lines.push("")
}

function addCookiePayload(lines, cookie, previous) {
    addHeading(lines, "COOKIE IDENTITY AND PAYLOAD")
    addBlock(lines, "Name (full)", cookie.name)
    addBlock(lines, "Current value (full)", cookie.value)
    addBlock(lines, "Previous value (full)", previous ? previous.value : undefined)
    addField(lines, "Domain", cookie.domain)
    addField(lines, "Path", cookie.path)
    addField(lines, "Path bytes (Base64)", cookie.pathBase64)
    addBlock(lines, "Equivalence key (Base64)", cookie.equivalenceKeyBase64)
    addBlock(lines, "Strict unique key (Base64)", cookie.strictUniqueKeyBase64)
}

function addCookieAttributes(lines, cookie) {
    addHeading(lines, "COOKIE ATTRIBUTES")
    addFlag(lines, "Session cookie", cookie.sessionCookie)
    addFlag(lines, "Persistent", cookie.persistent)
    addFlag(lines, "Secure attribute", cookie.secureAttribute)
    addFlag(lines, "Effective secure", cookie.effectiveSecure)
    addFlag(lines, "HttpOnly", cookie.httpOnly)
    addField(lines, "SameSite", cookie.sameSite)
    addField(lines, "Priority", cookie.priority)
    addFlag(lines, "Domain cookie", cookie.domainCookie)
    addFlag(lines, "Host cookie", cookie.hostCookie)
    lines.push("")
}

function addCookieTimes(lines, cookie) {
    addHeading(lines, "TIMESTAMPS")
    addField(lines, "Created UTC", cookie.creationUtc)
    addField(lines, "Created microseconds since Unix epoch",
             cookie.creationTimeMicrosecondsSinceUnixEpoch)
    addField(lines, "Expires UTC", cookie.expiresUtc)
    addField(lines, "Expires microseconds since Unix epoch",
             cookie.expirationTimeMicrosecondsSinceUnixEpoch)
    addField(lines, "Last access UTC", cookie.lastAccessUtc)
    addField(lines, "Last access microseconds since Unix epoch",
             cookie.lastAccessTimeMicrosecondsSinceUnixEpoch)
    addField(lines, "Last update UTC", cookie.lastUpdateUtc)
    addField(lines, "Last update microseconds since Unix epoch",
             cookie.lastUpdateTimeMicrosecondsSinceUnixEpoch)
    lines.push("")
    addHeading(lines, "SOURCE")
    addField(lines, "Source scheme", cookie.sourceScheme)
    addField(lines, "Source port", cookie.sourcePort)
    addField(lines, "Source type", cookie.sourceType)
    lines.push("")
}

function addPartitionKey(lines, cookie) {
    const key = trueOr(cookie.partitionKey, {})
    addHeading(lines, "PARTITION KEY")
    addFlag(lines, "Partitioned", cookie.partitioned)
    addField(lines, "Derived partition key", trueOr(key.topLevelSite, key.siteDebugString))
    addField(lines, "Top-level site", key.topLevelSite)
    addField(lines, "Site debug string", key.siteDebugString)
    addFlag(lines, "Site opaque", key.siteOpaque)
    addFlag(lines, "Has cross-site ancestor", key.hasCrossSiteAncestor)
    addFlag(lines, "Has nonce", key.hasNonce)
    addField(lines, "Nonce", key.nonce)
    addFlag(lines, "From script", key.fromScript)
    addFlag(lines, "Serializable", key.serializable)
    addFlag(lines, "Forbids unpartitioned access", key.forbidsUnpartitionedCookieAccess)
    lines.push("")
}

function buildCookieDetails(detail) {
    const record = recordOf(detail)
    const cookie = trueOr(record.cookie, {})
    const lines = []
    addCookieIdentity(lines, detail, record, cookie)
    addCookiePayload(lines, cookie, trueOr(record.previousCookie, null))
    addCookieAttributes(lines, cookie)
    addCookieTimes(lines, cookie)
    addPartitionKey(lines, cookie)
    addHeading(lines, "RECORDER DETAILS")
    addField(lines, "Derivation", record.derivation)
    addField(lines, "Source signal layer", record.sourceSignalLayer)
    addBlock(lines, "Details", stringify(record.details))
    addHeading(lines, "EVIDENCE RECORD JSON (FORMATTED)")
    lines.push(formattedRecord(detail))
    return joined(lines)
}

// The detail's keys first, then the stored record's.
function evidenceField(lines, label, detail, record, detailNames, recordNames) {
    addField(lines, label, first(detail, detailNames, first(record, recordNames)))
}

function addEvidenceIdentity(lines, detail, record) {
    addHeading(lines, "EVIDENCE IDENTITY")
    detailField(lines, detail, "Stable ID", "stableId")
    evidenceField(lines, "Evidence row ID", detail, record, ["evidenceRowId"], ["id", "ID"])
    evidenceField(lines, "Evidence ID", detail, record, ["evidenceId"],
                  ["evidenceId", "Evidence_ID"])
    evidenceField(lines, "Chain-of-custody event ID", detail, record, ["cocEventId"],
                  ["eventId", "Event_ID"])
    detailField(lines, detail, "Evidence type", "subtype")
    detailField(lines, detail, "Observed UTC", "timestampUtc")
    evidenceField(lines, "Parent type", detail, record, ["parentType"],
                  ["parentType", "ParentType"])
    lines.push("")
}

function addEvidenceArtifact(lines, detail, record) {
    addHeading(lines, "EVIDENCE ARTIFACT")
    addBlock(lines, "Description",
             first(detail, ["description"], first(record, ["description", "Description"])))
    // The name the user knows the artifact by, before the stored one.
    evidenceField(lines, "File name", detail, record, ["displayName", "fileName"],
                  ["fileName", "FileName"])
    evidenceField(lines, "File path", detail, record, ["filePath"], ["filePath", "FilePath"])
    evidenceField(lines, "URL", detail, record, ["url"], ["url", "URL"])
    evidenceField(lines, "URL 2", detail, record, ["url2"], ["url2", "URL2"])
    evidenceField(lines, "Page title", detail, record, ["pageTitle"], ["pageTitle", "PageTitle"])
    evidenceField(lines, "Page title 2", detail, record, ["pageTitle2"],
                  ["pageTitle2", "PageTitle2"])
    evidenceField(lines, "User agent", detail, record, ["ua"], ["ua", "UA"])
    evidenceField(lines, "User agent 2", detail, record, ["ua2"], ["ua2", "UA2"])
    lines.push("")
}

function addIntegrity(lines, detail, record) {
    addHeading(lines, "INTEGRITY")
    evidenceField(lines, "MD5", detail, record, ["md5"], ["md5", "MD5"])
    evidenceField(lines, "SHA2-256", detail, record, ["sha2_256", "sha2_256Hash"],
                  ["sha2256", "sha2_256", "SHA2_256"])
    evidenceField(lines, "SHA3-256", detail, record, ["sha3_256", "sha3_256Hash"],
                  ["sha3256", "sha3_256", "SHA3_256"])
    lines.push("")
}

// A chain without members reads as missing; one with members shows them all, null ones too.
function custodyText(custody) {
    return membersOf(custody).length === 0 ? Unavailable : stringify(custody)
}

function buildEvidenceDetails(detail) {
    const record = recordOf(detail)
    const lines = []
    addEvidenceIdentity(lines, detail, record)
    addEvidenceArtifact(lines, detail, record)
    addIntegrity(lines, detail, record)
    addHeading(lines, "CHAIN OF CUSTODY")
    lines.push(custodyText(trueOr(first(detail, ["chainOfCustody"]), {})))
    lines.push("")
    addHeading(lines, "DATABASE RECORD (FORMATTED)")
    lines.push(formattedRecord(detail))
    return joined(lines)
}

function isBlank(value) {
    return isAbsent(value) || (typeof value === "string" && value.trim().length === 0)
}

// Whether the chain is missing is decided before the blank members go.
function buildVideoDetails(detail) {
    const custody = trueOr(first(detail, ["chainOfCustody"]),
                           trueOr(recordOf(detail).chainOfCustody, {}))
    const names = membersOf(custody)
    const shown = {}
    for (let i = 0; i < names.length; ++i) {
        if (!isBlank(custody[names[i]]))
            shown[names[i]] = custody[names[i]]
    }
    const lines = []
    addHeading(lines, "CHAIN OF CUSTODY")
    lines.push(names.length === 0 ? Unavailable : stringify(shown))
    return joined(lines)
}

function buildGenericDetails(detail) {
    const lines = []
    addHeading(lines, "TIMELINE EVENT")
    detailField(lines, detail, "Stable ID", "stableId")
    detailField(lines, detail, "Source", "source")
    detailField(lines, detail, "Type", "subtype")
    detailField(lines, detail, "Observed UTC", "timestampUtc")
    detailField(lines, detail, "Title", "title")
    detailField(lines, detail, "Details", "secondary")
    lines.push("")
    addHeading(lines, "SOURCE RECORD")
    lines.push(formattedRecord(detail))
    return joined(lines)
}

function putPresent(row, key, value) {
    if (!isAbsent(value))
        row[key] = value
}

// The timeline's own identity values, the rest from the stored record, so that the report
// reads as one of the certificate review; the record itself goes on as a map.
function certificateAdapter(detail) {
    const record = recordOf(detail)
    const connection = trueOr(record.connection, {})
    const row = {}
    putPresent(row, "sequence", first(detail, ["sequence"]))
    putPresent(row, "eventType", first(detail, ["subtype"]))
    putPresent(row, "profileId", first(detail, ["profile"]))
    putPresent(row, "observedAtUtc", first(detail, ["timestampUtc"]))
    putPresent(row, "url", record.url)
    putPresent(row, "host", first(detail, ["domainOrHost"]))
    putPresent(row, "port", record.port)
    putPresent(row, "tlsProtocol", connection.tlsProtocol)
    putPresent(row, "leafSha256", record.leafSha256)
    putPresent(row, "certificateStatus", connection.certificateStatus)
    putPresent(row, "certificateHasError", connection.certificateHasError)
    // A map, never a text: a text would be parsed again and could end the report in a line feed.
    row.evidenceRecordJson = isStructured(record) && !Array.isArray(record) ? record : {}
    return row
}

// The text of an event of that source (a certificate's by the certificate report), the
// generic one for any other source.
function detailsFor(source, detail) {
    switch (source) {
    case "cookie":
        return buildCookieDetails(detail)
    case "certificate":
        return CertificateDetails.buildDetails(certificateAdapter(detail))
    case "evidence":
        return buildEvidenceDetails(detail)
    case "video":
        return buildVideoDetails(detail)
    default:
        return buildGenericDetails(detail)
    }
}
