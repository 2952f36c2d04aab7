// The complete, copyable text of one cookie event, written once for both panels: an input
// adapter turns a live row or a review record into the values of the text's lines, and one
// builder lays them out. Copied as evidence, so every value is shown whole and a value
// nobody observed never reads as an observed one.
.pragma library

// The underlines keep the English titles' lengths whatever the translation.
const UnderlineLengths = [14, 27, 17, 10, 6, 13, 16, 32]

function safeText(value) {
    return value === undefined || value === null ? "" : String(value)
}

function completeText(value) {
    if (value === undefined || value === null)
        return qsTr("<unavailable>")
    const text = String(value)
    return text.length === 0 ? qsTr("<empty>") : text
}

// The live row types its flags: a missing one is false.
function liveBooleanText(value) {
    return value ? "true" : "false"
}

function reviewBooleanText(value) {
    if (value === undefined || value === null)
        return qsTr("<unavailable>")
    return value ? "true" : "false"
}

function addDetailField(lines, label, value) {
    lines.push(label + ": " + completeText(value))
}

function addDetailBlock(lines, label, value) {
    lines.push(label + ":")
    lines.push(completeText(value))
    lines.push("")
}

function addSection(lines, index, title) {
    lines.push(title)
    lines.push("=".repeat(UnderlineLengths[index]))
}

function objectOrEmpty(value) {
    return value !== null && typeof value === "object" ? value : ({})
}

function parsedObject(json) {
    try {
        return objectOrEmpty(JSON.parse(json))
    } catch (error) {
        return {}
    }
}

// The cookie members behind the live row's roles, by role name.
const LiveCookieMembers = {
    name: "name", value: "value", domain: "domain", path: "path", pathBase64: "pathBase64",
    equivalenceKey: "equivalenceKeyBase64", strictUniqueKey: "strictUniqueKeyBase64",
    metadataFidelity: "metadataFidelity", sessionCookie: "sessionCookie",
    persistent: "persistent", secure: "secureAttribute", effectiveSecure: "effectiveSecure",
    httpOnly: "httpOnly", sameSite: "sameSite", priority: "priority",
    domainCookie: "domainCookie", hostCookie: "hostCookie", creationUtc: "creationUtc",
    creationTimeMicroseconds: "creationTimeMicrosecondsSinceUnixEpoch",
    expiresUtc: "expiresUtc",
    expirationTimeMicroseconds: "expirationTimeMicrosecondsSinceUnixEpoch",
    lastAccessUtc: "lastAccessUtc",
    lastAccessTimeMicroseconds: "lastAccessTimeMicrosecondsSinceUnixEpoch",
    lastUpdateUtc: "lastUpdateUtc",
    lastUpdateTimeMicroseconds: "lastUpdateTimeMicrosecondsSinceUnixEpoch",
    sourceScheme: "sourceScheme", sourcePort: "sourcePort", sourceType: "sourceType",
    partitioned: "partitioned"
}

const LivePartitionMembers = {
    partitionKeyTopLevelSite: "topLevelSite", partitionKeySiteDebugString: "siteDebugString",
    partitionKeyOpaque: "siteOpaque", partitionKeyCrossSiteAncestor: "hasCrossSiteAncestor",
    partitionKeyHasNonce: "hasNonce", partitionKeyNonce: "nonce",
    partitionKeyFromScript: "fromScript", partitionKeySerializable: "serializable",
    partitionKeyForbidsUnpartitionedAccess: "forbidsUnpartitionedCookieAccess"
}

// Whether the row's own evidence record holds null for the role: the row keeps a default
// there (0, -1, false, "") that the recorder never observed.
function liveUnobserved(row) {
    const record = parsedObject(row.evidenceRecordJson)
    const cookie = objectOrEmpty(record.cookie)
    const key = cookie.partitionKey
    return function (role) {
        const member = LiveCookieMembers[role]
        if (member !== undefined)
            return cookie[member] === null
        const keyMember = LivePartitionMembers[role]
        return keyMember !== undefined && key !== null && typeof key === "object"
                && key[keyMember] === null
    }
}

// The line values of a live row of the cookie recorder.
function liveInput(row) {
    const unobserved = liveUnobserved(row)
    const read = role => unobserved(role) ? null : row[role]
    const liveFlag = role => unobserved(role) ? completeText(null) : liveBooleanText(row[role])
    return {
        sequence: row.sequence, eventType: row.eventType, profileId: row.profileId,
        observedAtUtc: row.observedAtUtc, changeCause: row.changeCause,
        metadataFidelity: read("metadataFidelity"),
        name: read("name"), value: read("value"), previousValue: row.previousValue,
        domain: read("domain"), path: read("path"), pathBase64: read("pathBase64"),
        equivalenceKey: read("equivalenceKey"), strictUniqueKey: read("strictUniqueKey"),
        sessionCookie: liveFlag("sessionCookie"),
        persistent: liveFlag("persistent"), secure: liveFlag("secure"),
        effectiveSecure: liveFlag("effectiveSecure"),
        httpOnly: liveFlag("httpOnly"), sameSite: read("sameSite"),
        priority: read("priority"), domainCookie: liveFlag("domainCookie"),
        hostCookie: liveFlag("hostCookie"),
        creationUtc: read("creationUtc"),
        creationMicroseconds: read("creationTimeMicroseconds"),
        expiresUtc: read("expiresUtc"),
        expirationMicroseconds: read("expirationTimeMicroseconds"),
        lastAccessUtc: read("lastAccessUtc"),
        lastAccessMicroseconds: read("lastAccessTimeMicroseconds"),
        lastUpdateUtc: read("lastUpdateUtc"),
        lastUpdateMicroseconds: read("lastUpdateTimeMicroseconds"),
        sourceScheme: read("sourceScheme"), sourcePort: read("sourcePort"),
        sourceType: read("sourceType"),
        partitioned: liveFlag("partitioned"), partitionKey: row.partitionKey,
        topLevelSite: read("partitionKeyTopLevelSite"),
        siteDebugString: read("partitionKeySiteDebugString"),
        siteOpaque: liveFlag("partitionKeyOpaque"),
        crossSiteAncestor: liveFlag("partitionKeyCrossSiteAncestor"),
        hasNonce: liveFlag("partitionKeyHasNonce"), nonce: read("partitionKeyNonce"),
        fromScript: liveFlag("partitionKeyFromScript"),
        serializable: liveFlag("partitionKeySerializable"),
        forbidsUnpartitioned: liveFlag("partitionKeyForbidsUnpartitionedAccess"),
        recorderFields: false, details: row.details, json: row.evidenceRecordJson
    }
}

function derivedPartitionKey(key) {
    if (key.topLevelSite === undefined && key.siteDebugString === undefined)
        return undefined
    const site = key.topLevelSite
    return typeof site === "string" && site.length > 0 ? site : key.siteDebugString
}

// The line values of the map the cookie review model gives for one row.
function reviewInput(map) {
    const record = objectOrEmpty(map.record)
    const cookie = objectOrEmpty(record.cookie)
    const previous = record.previousCookie
    const key = objectOrEmpty(cookie.partitionKey)
    const flag = reviewBooleanText
    return {
        sequence: map.sequenceText, eventType: map.eventType, profileId: map.profileId,
        observedAtUtc: map.observedAtUtc, changeCause: map.changeCause,
        metadataFidelity: cookie.metadataFidelity,
        name: cookie.name, value: cookie.value,
        previousValue: previous ? objectOrEmpty(previous).value : undefined,
        domain: cookie.domain, path: cookie.path, pathBase64: cookie.pathBase64,
        equivalenceKey: cookie.equivalenceKeyBase64,
        strictUniqueKey: cookie.strictUniqueKeyBase64,
        sessionCookie: flag(cookie.sessionCookie), persistent: flag(cookie.persistent),
        secure: flag(cookie.secureAttribute), effectiveSecure: flag(cookie.effectiveSecure),
        httpOnly: flag(cookie.httpOnly), sameSite: cookie.sameSite, priority: cookie.priority,
        domainCookie: flag(cookie.domainCookie), hostCookie: flag(cookie.hostCookie),
        creationUtc: cookie.creationUtc,
        creationMicroseconds: cookie.creationTimeMicrosecondsSinceUnixEpoch,
        expiresUtc: cookie.expiresUtc,
        expirationMicroseconds: cookie.expirationTimeMicrosecondsSinceUnixEpoch,
        lastAccessUtc: cookie.lastAccessUtc,
        lastAccessMicroseconds: cookie.lastAccessTimeMicrosecondsSinceUnixEpoch,
        lastUpdateUtc: cookie.lastUpdateUtc,
        lastUpdateMicroseconds: cookie.lastUpdateTimeMicrosecondsSinceUnixEpoch,
        sourceScheme: cookie.sourceScheme, sourcePort: cookie.sourcePort,
        sourceType: cookie.sourceType,
        partitioned: flag(cookie.partitioned), partitionKey: derivedPartitionKey(key),
        topLevelSite: key.topLevelSite, siteDebugString: key.siteDebugString,
        siteOpaque: flag(key.siteOpaque), crossSiteAncestor: flag(key.hasCrossSiteAncestor),
        hasNonce: flag(key.hasNonce), nonce: key.nonce, fromScript: flag(key.fromScript),
        serializable: flag(key.serializable),
        forbidsUnpartitioned: flag(key.forbidsUnpartitionedCookieAccess),
        recorderFields: true, derivation: record.derivation,
        sourceSignalLayer: record.sourceSignalLayer, details: record.details,
        json: map.formattedEvidenceJson
    }
}

function addIdentity(lines, v) {
    addSection(lines, 0, qsTr("EVENT IDENTITY"))
    addDetailField(lines, qsTr("Sequence"), v.sequence)
    addDetailField(lines, qsTr("Event type"), v.eventType)
    addDetailField(lines, qsTr("Profile"), v.profileId)
    addDetailField(lines, qsTr("Observed UTC"), v.observedAtUtc)
    addDetailField(lines, qsTr("Chromium change cause"), v.changeCause)
    addDetailField(lines, qsTr("Metadata fidelity"), v.metadataFidelity)
    lines.push("")
    addSection(lines, 1, qsTr("COOKIE IDENTITY AND PAYLOAD"))
    addDetailBlock(lines, qsTr("Name (full)"), v.name)
    addDetailBlock(lines, qsTr("Current value (full)"), v.value)
    addDetailBlock(lines, qsTr("Previous value (full)"), v.previousValue)
    addDetailField(lines, qsTr("Domain"), v.domain)
    addDetailField(lines, qsTr("Path"), v.path)
    addDetailField(lines, qsTr("Path bytes (Base64)"), v.pathBase64)
    addDetailBlock(lines, qsTr("Equivalence key (Base64)"), v.equivalenceKey)
    addDetailBlock(lines, qsTr("Strict unique key (Base64)"), v.strictUniqueKey)
}

function addAttributes(lines, v) {
    addSection(lines, 2, qsTr("COOKIE ATTRIBUTES"))
    addDetailField(lines, qsTr("Session cookie"), v.sessionCookie)
    addDetailField(lines, qsTr("Persistent"), v.persistent)
    addDetailField(lines, qsTr("Secure attribute"), v.secure)
    addDetailField(lines, qsTr("Effective secure"), v.effectiveSecure)
    addDetailField(lines, "HttpOnly", v.httpOnly)
    addDetailField(lines, "SameSite", v.sameSite)
    addDetailField(lines, qsTr("Priority"), v.priority)
    addDetailField(lines, qsTr("Domain cookie"), v.domainCookie)
    addDetailField(lines, qsTr("Host cookie"), v.hostCookie)
    lines.push("")
    addSection(lines, 3, qsTr("TIMESTAMPS"))
    addDetailField(lines, qsTr("Created UTC"), v.creationUtc)
    addDetailField(lines, qsTr("Created microseconds since Unix epoch"), v.creationMicroseconds)
    addDetailField(lines, qsTr("Expires UTC"), v.expiresUtc)
    addDetailField(lines, qsTr("Expires microseconds since Unix epoch"), v.expirationMicroseconds)
    addDetailField(lines, qsTr("Last access UTC"), v.lastAccessUtc)
    addDetailField(lines, qsTr("Last access microseconds since Unix epoch"),
                   v.lastAccessMicroseconds)
    addDetailField(lines, qsTr("Last update UTC"), v.lastUpdateUtc)
    addDetailField(lines, qsTr("Last update microseconds since Unix epoch"),
                   v.lastUpdateMicroseconds)
    lines.push("")
    addSection(lines, 4, qsTr("SOURCE"))
    addDetailField(lines, qsTr("Source scheme"), v.sourceScheme)
    addDetailField(lines, qsTr("Source port"), v.sourcePort)
    addDetailField(lines, qsTr("Source type"), v.sourceType)
    lines.push("")
}

function addPartitionAndRecord(lines, v) {
    addSection(lines, 5, qsTr("PARTITION KEY"))
    addDetailField(lines, qsTr("Partitioned"), v.partitioned)
    addDetailField(lines, qsTr("Derived partition key"), v.partitionKey)
    addDetailField(lines, qsTr("Top-level site"), v.topLevelSite)
    addDetailField(lines, qsTr("Site debug string"), v.siteDebugString)
    addDetailField(lines, qsTr("Site opaque"), v.siteOpaque)
    addDetailField(lines, qsTr("Has cross-site ancestor"), v.crossSiteAncestor)
    addDetailField(lines, qsTr("Has nonce"), v.hasNonce)
    addDetailField(lines, qsTr("Nonce"), v.nonce)
    addDetailField(lines, qsTr("From script"), v.fromScript)
    addDetailField(lines, qsTr("Serializable"), v.serializable)
    addDetailField(lines, qsTr("Forbids unpartitioned access"), v.forbidsUnpartitioned)
    lines.push("")
    addSection(lines, 6, qsTr("RECORDER DETAILS"))
    if (v.recorderFields) {
        addDetailField(lines, qsTr("Derivation"), v.derivation)
        addDetailField(lines, qsTr("Source signal layer"), v.sourceSignalLayer)
    }
    addDetailBlock(lines, qsTr("Details"), v.details)
    addSection(lines, 7, qsTr("EVIDENCE RECORD JSON (FORMATTED)"))
    lines.push(completeText(v.json))
}

// The whole text of the input's values: lines joined by line feeds, none added at the end.
function buildText(values) {
    let lines = []
    addIdentity(lines, values)
    addAttributes(lines, values)
    addPartitionAndRecord(lines, values)
    return lines.join("\n")
}

function buildLiveText(row) {
    return buildText(liveInput(row))
}

function buildReviewText(map) {
    return buildText(reviewInput(map))
}

// The live popup's header: "#sequence - domain - event type".
function liveSummary(row) {
    return "#" + completeText(row.sequence) + " - " + completeText(row.domain) + " - "
            + completeText(row.eventType)
}
