// Rows of the live timeline recorders as the tests' own list models hold them: every role the
// panels read, with the fields given in place of the defaults.
.pragma library

function cookie(fields) {
    return Object.assign({
        sequence: 1, eventType: "ADDED", profileId: "main",
        observedAtUtc: "2025-03-04T05:06:07.089Z", name: "n", value: "v",
        previousValue: "", domain: "a.localhost", path: "/", expiresUtc: "",
        sessionCookie: true, secure: false, effectiveSecure: false, httpOnly: false,
        sameSite: "", priority: "", sourceScheme: "", sourcePort: -1, sourceType: "",
        partitioned: false, partitionKey: "", changeCause: "INSERTED", details: "",
        evidenceRecordJson: "{}\n"
    }, fields)
}

function certificate(fields) {
    return Object.assign({
        sequence: 1, eventType: "FIRST_OBSERVED", profileId: "main",
        observedAtUtc: "2026-01-02T03:04:05.678Z", url: "https://a.localhost:8443/",
        host: "a.localhost", port: 8443, tlsProtocol: "TLS 1.3", leafSubject: "CN=a",
        leafIssuer: "CN=issuer", leafSha256: "00ff", validFromUtc: "", validToUtc: "",
        chainLength: 3, certificateStatus: 0, certificateHasError: false,
        evidenceRecordJson: "{}"
    }, fields)
}
