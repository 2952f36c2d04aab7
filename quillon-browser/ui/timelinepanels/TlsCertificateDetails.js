// The complete, copyable report of one TLS certificate observation: identity, connection,
// fingerprints, both chains with every certificate field and the whole evidence record. The
// same text for a live row, a review record or a record object, in fixed English, since it is
// copied as evidence. Malformed input degrades to the placeholders, never to an exception.
.pragma library

const Unavailable = "<unavailable>"
const Empty = "<empty>"

function completeText(value) {
    if (value === undefined || value === null)
        return Unavailable
    const text = String(value)
    return text.length === 0 ? Empty : text
}

function booleanText(value) {
    if (value === undefined || value === null)
        return Unavailable
    return value ? "true" : "false"
}

function valueOr(object, key, fallback) {
    if (!object)
        return fallback
    const value = object[key]
    return value === undefined || value === null ? fallback : value
}

function serialised(value) {
    return JSON.stringify(value, null, 2)
}

// The value as indented JSON; what cannot be serialised (a cycle) shows its plain text.
function serialisedOr(value, plain) {
    try {
        return serialised(value)
    } catch (error) {
        return completeText(plain)
    }
}

function scalarOrJson(value) {
    if (value === undefined || value === null)
        return Unavailable
    return typeof value === "object" ? serialisedOr(value, value) : completeText(value)
}

function parseEvidence(value) {
    if (value === undefined || value === null || value === "")
        return null
    if (typeof value === "object")
        return value
    try {
        return JSON.parse(String(value))
    } catch (error) {
        return null
    }
}

function formattedEvidence(value) {
    const parsed = parseEvidence(value)
    return parsed === null ? completeText(value) : serialisedOr(parsed, value)
}

function indented(text) {
    return text.replace(/\n/g, "\n  ")
}

function addHeading(lines, title, marker) {
    lines.push(title)
    lines.push((marker === undefined ? "=" : marker).repeat(title.length))
}

function addField(lines, label, value) {
    lines.push(label + ": " + completeText(value))
}

function addBoolean(lines, label, value) {
    lines.push(label + ": " + booleanText(value))
}

function addBlock(lines, label, value) {
    lines.push(label + ":")
    lines.push(completeText(value))
}

function isObject(value) {
    return value !== null && typeof value === "object"
}

function addNamedObject(lines, label, object) {
    lines.push(label + ":")
    if (!object || !isObject(object)) {
        lines.push("  " + Unavailable)
        return
    }
    const keys = Object.keys(object)
    if (keys.length === 0) {
        lines.push("  " + Empty)
        return
    }
    for (let i = 0; i < keys.length; ++i)
        lines.push("  " + keys[i] + ": " + indented(scalarOrJson(object[keys[i]])))
}

function appendExtensions(lines, extensions) {
    lines.push("Extensions:")
    if (!Array.isArray(extensions) || extensions.length === 0) {
        lines.push("  " + scalarOrJson(extensions))
        return
    }
    for (let i = 0; i < extensions.length; ++i) {
        lines.push("  Extension " + (i + 1) + ":")
        lines.push("  " + indented(scalarOrJson(extensions[i])))
    }
}

function appendCertificate(lines, certificate, ordinal) {
    const fields = isObject(certificate) ? certificate : {}
    const names = fields.alternativeNames || {}
    const key = fields.publicKey || {}
    lines.push("")
    lines.push("CERTIFICATE " + ordinal + " (chain index "
               + completeText(valueOr(fields, "chainIndex", ordinal - 1)) + ")")
    lines.push("-".repeat(48))
    addField(lines, "SHA-256", fields.sha256)
    addField(lines, "SHA-1", fields.sha1)
    addField(lines, "Version", fields.version)
    addField(lines, "Serial (hex)", fields.serialHex)
    addField(lines, "Subject display name", fields.subjectDisplayName)
    addField(lines, "Issuer display name", fields.issuerDisplayName)
    addField(lines, "Effective UTC", fields.effectiveUtc)
    addField(lines, "Expiry UTC", fields.expiryUtc)
    addBoolean(lines, "Blacklisted", fields.isBlacklisted)
    addBoolean(lines, "Self-signed", fields.isSelfSigned)
    addNamedObject(lines, "Subject attributes", fields.subjectAttributes)
    addNamedObject(lines, "Issuer attributes", fields.issuerAttributes)
    addField(lines, "Alternative DNS names", scalarOrJson(names.dns))
    addField(lines, "Alternative email names", scalarOrJson(names.email))
    addField(lines, "Alternative IP addresses", scalarOrJson(names.ip))
    addField(lines, "Public key algorithm", key.algorithm)
    addField(lines, "Public key length", key.length)
    addField(lines, "Public key type", key.type)
    addBlock(lines, "Public key PEM", key.pem)
    addBlock(lines, "Public key DER (Base64)", key.derBase64)
    appendExtensions(lines, fields.extensions)
    addBlock(lines, "Certificate PEM", fields.pem)
    addBlock(lines, "Certificate DER (Base64)", fields.derBase64)
}

function appendChain(lines, title, chain) {
    lines.push("")
    addHeading(lines, title)
    if (!Array.isArray(chain) || chain.length === 0) {
        lines.push(Unavailable)
        return
    }
    for (let i = 0; i < chain.length; ++i)
        appendCertificate(lines, chain[i], i + 1)
}

// The input's value unless it left it undefined. A null the recorder wrote into the
// connection means the engine never gave the value: the input's role then holds only a
// placeholder (0, false), which must not read as an observed one.
function connectionValue(row, connection, key) {
    if (isObject(connection) && Object.prototype.hasOwnProperty.call(connection, key)
            && connection[key] === null)
        return null
    const given = row ? row[key] : undefined
    return given !== undefined ? given : connection[key]
}

function appendIdentity(lines, input, record, connection) {
    const recordOr = key => valueOr(record, key, connection[key])
    addHeading(lines, "OBSERVATION IDENTITY")
    addField(lines, "Schema version", record.schemaVersion)
    addField(lines, "Record type", record.recordType)
    addField(lines, "Run ID", record.runId)
    addField(lines, "Sequence", input.sequence)
    addField(lines, "Event type", input.eventType)
    addField(lines, "Profile", input.profileId)
    addField(lines, "Observed UTC", input.observedAtUtc)
    addField(lines, "URL", input.url)
    addField(lines, "Scheme", record.scheme)
    addField(lines, "Host", input.host)
    addField(lines, "Port", input.port)
    addField(lines, "Terminal status", record.terminalStatus)
    addField(lines, "Source TLS info schema version", recordOr("sourceTlsInfoSchemaVersion"))
}

function appendConnection(lines, input, record, connection) {
    const recordOr = key => valueOr(record, key, connection[key])
    const given = key => connectionValue(input, connection, key)
    lines.push("")
    addHeading(lines, "TLS CONNECTION")
    addField(lines, "Certificate status", given("certificateStatus"))
    addBoolean(lines, "Certificate has error", given("certificateHasError"))
    addField(lines, "TLS protocol", given("tlsProtocol"))
    addField(lines, "Cipher suite", connection.cipherSuite)
    addField(lines, "TLS version ID", recordOr("tlsVersionId"))
    addField(lines, "Key exchange", connection.keyExchange)
    addField(lines, "Cipher", connection.cipher)
    addField(lines, "Message authentication", connection.messageAuthentication)
    addBoolean(lines, "AEAD", connection.aead)
    addBoolean(lines, "TLS 1.3", connection.tls13)
    addBoolean(lines, "Issued by known root", connection.issuedByKnownRoot)
    addBoolean(lines, "Public-key pinning bypassed", connection.pkpBypassed)
    addBoolean(lines, "Client certificate sent", connection.clientCertificateSent)
    addBoolean(lines, "Encrypted ClientHello", connection.encryptedClientHello)
    addField(lines, "Handshake type", connection.handshakeType)
    addField(lines, "Handshake type (raw)", recordOr("handshakeTypeRaw"))
    addField(lines, "Key exchange group", connection.keyExchangeGroup)
    addField(lines, "Key exchange group (raw)", recordOr("keyExchangeGroupRaw"))
    addField(lines, "Peer signature algorithm", connection.peerSignatureAlgorithm)
    addField(lines, "Peer signature algorithm (raw)", recordOr("peerSignatureAlgorithmRaw"))
    addField(lines, "Navigation ID", recordOr("navigationId"))
    addField(lines, "Network error code", recordOr("netErrorCode"))
    addField(lines, "Connection info", recordOr("connectionInfo"))
    addField(lines, "Connection info (raw)", recordOr("connectionInfoRaw"))
    addField(lines, "Connection status", recordOr("connectionStatus"))
    addField(lines, "Remote endpoint", recordOr("remoteEndpoint"))
    addBoolean(lines, "Navigation committed", recordOr("committed"))
    addBoolean(lines, "Error page", recordOr("errorPage"))
    addBoolean(lines, "Response cached", recordOr("responseCached"))
    addBoolean(lines, "Fatal certificate error", recordOr("fatalCertificateError"))
    addField(lines, "Public-key hashes", scalarOrJson(recordOr("publicKeyHashes")))
    addField(lines, "Public-key SHA-256 hashes", scalarOrJson(recordOr("publicKeyHashesSha256")))
    addField(lines, "Signed certificate timestamps",
             scalarOrJson(recordOr("signedCertificateTimestamps")))
    addField(lines, "CT policy compliance", recordOr("ctPolicyCompliance"))
    addField(lines, "OCSP response status", recordOr("ocspResponseStatus"))
    addField(lines, "OCSP revocation status", recordOr("ocspRevocationStatus"))
}

function appendFingerprints(lines, input, record) {
    lines.push("")
    addHeading(lines, "CERTIFICATE FINGERPRINTS")
    addField(lines, "Leaf SHA-256", input.leafSha256)
    addField(lines, "Verified chain SHA-256", record.verifiedChainSha256)
    addField(lines, "Received chain SHA-256", record.receivedChainSha256)
    addField(lines, "Previous leaf SHA-256", record.previousLeafSha256)
    addField(lines, "Previous chain SHA-256", record.previousChainSha256)
}

function buildDetails(row) {
    const input = isObject(row) ? row : {}
    const record = parseEvidence(input.evidenceRecordJson)
    const recordObject = isObject(record) && !Array.isArray(record) ? record : {}
    const connection = isObject(recordObject.connection) ? recordObject.connection : {}
    let lines = []
    appendIdentity(lines, input, recordObject, connection)
    appendConnection(lines, input, recordObject, connection)
    appendFingerprints(lines, input, recordObject)
    appendChain(lines, "VERIFIED CERTIFICATE CHAIN", recordObject.verifiedChain)
    appendChain(lines, "RECEIVED CERTIFICATE CHAIN", recordObject.receivedChain)
    lines.push("")
    addHeading(lines, "EVIDENCE RECORD JSON (FORMATTED)")
    lines.push(row === undefined || row === null ? serialised({})
                                                 : formattedEvidence(input.evidenceRecordJson))
    return lines.join("\n")
}
