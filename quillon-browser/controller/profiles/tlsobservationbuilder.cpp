/*
 * Builds one TLS observation from the engine bridge's key map, with the load's own report filling
 * a few gaps. build() makes one TlsFacts over the map and passes it through the connection, cipher
 * and certificate steps; reading a key through it also records whether the member was missing or
 * derived. Those records grow as keys are read, so they are copied into the observation only after
 * the last step. The certificate step also depends on its own reading order.
 */
#include "tlsobservationbuilder.h"

#include "enginebridge/enginefidelity.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QSslCertificate>

namespace {

// The record member a bridge key fills.
QString memberOf(const QString &key)
{
    static const QHash<QString, QString> renamed = {
        {QStringLiteral("certStatus"), QStringLiteral("certificateStatus")},
        {QStringLiteral("tlsVersion"), QStringLiteral("tlsProtocol")},
        {QStringLiteral("cipherSuiteId"), QStringLiteral("cipherSuite")},
        {QStringLiteral("mac"), QStringLiteral("messageAuthentication")},
        {QStringLiteral("schemaVersion"), QStringLiteral("sourceTlsInfoSchemaVersion")},
        {QStringLiteral("receivedChainDer"), QStringLiteral("receivedChain")},
        {QStringLiteral("verifiedChainDer"), QStringLiteral("verifiedChain")}};
    // A key that is not in the table names its member itself: "mac" gives "messageAuthentication",
    // while "cipher" stays "cipher".
    return renamed.value(key, key);
}

// Keeps the order of first mention and no duplicates, so a member may be reported repeatedly
// without harm.
void appendOnce(QStringList &list, const QString &text)
{
    if (!list.contains(text))
        list.append(text);
}

// The bridge's map as the observation reads it: every key read either fills its
// member or makes it unavailable; a member filled from a key the bridge
// computed is derived.
class TlsFacts
{
public:
    explicit TlsFacts(const QVariantMap &info)
        : m_info(info)
    {
        const QStringList derived = info.value(QStringLiteral("derivedKeys")).toStringList();
        m_derivedKeys = QSet<QString>(derived.begin(), derived.end());
        const QStringList fidelity = info.value(QStringLiteral("fidelity")).toStringList();
        const QString secondChain =
            engineFidelityText(EngineFidelity::SecondCertificateChainUnavailable);
        // The mark is set before anything is read and is not withdrawn later, so the received
        // chain counts as unavailable even if the map holds its key.
        if (fidelity.contains(secondChain))
            appendOnce(m_unavailable, memberOf(QStringLiteral("receivedChainDer")));
    }

    // Takes the bridge's key, whereas isUnavailable() takes the member's name; for a renamed key
    // the two differ, and memberOf() translates.
    bool has(const QString &key) const { return m_info.contains(key); }
    bool isUnavailable(const QString &member) const { return m_unavailable.contains(member); }

    // The key's value; invalid (so empty, false or 0) when the map lacks it.
    QVariant value(const QString &key)
    {
        // Presence decides, not content: a key holding 0, false or an empty text is a fact and is
        // not marked unavailable.
        if (!has(key)) {
            markUnavailable(memberOf(key));
            return {};
        }
        noteSource(memberOf(key), key);
        return m_info.value(key);
    }

    // The key's value, else the related key's value converted to type.
    QVariant valueOr(const QString &key, const QString &relatedKey, QMetaType::Type type)
    {
        if (has(key))
            return value(key);
        QVariant related = m_info.value(relatedKey);
        // Conversion must succeed for the related key to count. For an integer, the text "29"
        // gives 29, but a text that is no number makes the member unavailable instead of passing
        // as 0.
        if (related.isValid() && related.convert(QMetaType(type))) {
            // The related key is the one noted, so the member is derived only if the bridge lists
            // that key as computed.
            noteSource(memberOf(key), relatedKey);
            return related;
        }
        markUnavailable(memberOf(key));
        return {};
    }

    // The key's value, else the load's own report of the same fact.
    QVariant valueOrLoad(const QString &key, const QVariant &loadValue)
    {
        if (has(key))
            return value(key);
        // The member is not marked unavailable, because the load did supply it; the key is kept
        // for the text that source() builds.
        appendOnce(m_fromLoad, key);
        return loadValue;
    }

    QList<QSslCertificate> chain(const QString &key)
    {
        QList<QSslCertificate> certificates;
        // A missing key gives an empty list and is marked by value(). The order of the map's
        // entries is kept, but fromData() returns a list, which is empty for data it cannot parse,
        // so such an entry adds nothing and the chain gets shorter.
        const QVariantList ders = value(key).toList();
        for (const QVariant &der : ders)
            certificates.append(QSslCertificate::fromData(der.toByteArray(), QSsl::Der));
        return certificates;
    }

    void markUnavailable(const QString &member) { appendOnce(m_unavailable, member); }
    void markDerived(const QString &member) { appendOnce(m_derived, member); }

    QStringList unavailable() const { return m_unavailable; }
    QStringList derived() const { return m_derived; }

    // The bridge's source text, and which facts the load supplied instead.
    QString source() const
    {
        // With the bridge text "bridge" and both load facts used, the result is "bridge;
        // netErrorCode and errorPage from the load". Without either part it is empty.
        QStringList parts;
        const QString bridge = m_info.value(QStringLiteral("source")).toString();
        if (!bridge.isEmpty())
            parts.append(bridge);
        if (!m_fromLoad.isEmpty())
            parts.append(m_fromLoad.join(QStringLiteral(" and "))
                         + QStringLiteral(" from the load"));
        return parts.join(QStringLiteral("; "));
    }

private:
    // A member filled from a key the bridge computed is derived.
    void noteSource(const QString &member, const QString &sourceKey)
    {
        // The bridge lists its own key names, so the lookup uses the key and not the member it
        // fills.
        if (m_derivedKeys.contains(sourceKey))
            markDerived(member);
    }

    // Held by reference, so the map must outlive this object; build() keeps it local to the call
    // for which the map was passed.
    const QVariantMap &m_info;
    // Filled once by the constructor, while the three lists below grow with the reads.
    QSet<QString> m_derivedKeys;
    QStringList m_unavailable;
    QStringList m_derived;
    QStringList m_fromLoad;
};

QString terminalStatus(QWebEngineLoadingInfo::LoadStatus status)
{
    switch (status) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        return QStringLiteral("STARTED");
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        return QStringLiteral("STOPPED");
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        return QStringLiteral("SUCCEEDED");
    case QWebEngineLoadingInfo::LoadFailedStatus:
        return QStringLiteral("FAILED");
    }
    // Reached only by a value outside the cases above; the switch has no default.
    return QStringLiteral("UNKNOWN");
}

void fillConnection(TlsCertificateObservation &observation, TlsFacts &facts,
                    const TlsObservationBuilder::Load &load)
{
    observation.navigationId = facts.value(QStringLiteral("navigationId")).toLongLong();
    // The map's value wins; the load's error code and error page flag stand in only when the map
    // lacks the key.
    observation.netErrorCode =
        facts.valueOrLoad(QStringLiteral("netErrorCode"), load.errorCode).toInt();
    observation.committed = facts.value(QStringLiteral("committed")).toBool();
    observation.errorPage = facts.valueOrLoad(QStringLiteral("errorPage"), load.errorPage).toBool();
    observation.responseCached = facts.value(QStringLiteral("responseCached")).toBool();
    observation.remoteEndpoint = facts.value(QStringLiteral("remoteEndpoint")).toString();
    observation.connectionInfo = facts.value(QStringLiteral("connectionInfo")).toString();
    observation.connectionInfoRaw = facts.value(QStringLiteral("connectionInfoRaw")).toInt();
    observation.sourceTlsInfoSchemaVersion = facts.value(QStringLiteral("schemaVersion")).toInt();
    observation.connectionStatus = facts.value(QStringLiteral("connectionStatus")).toInt();
}

void fillCipher(TlsCertificateObservation &observation, TlsFacts &facts)
{
    observation.tlsVersionId = facts.value(QStringLiteral("tlsVersionId")).toInt();
    observation.tlsProtocol = facts.value(QStringLiteral("tlsVersion")).toString();
    observation.cipherSuite = facts.value(QStringLiteral("cipherSuiteId")).toInt();
    observation.keyExchange = facts.value(QStringLiteral("keyExchange")).toString();
    observation.cipher = facts.value(QStringLiteral("cipher")).toString();
    observation.messageAuthentication = facts.value(QStringLiteral("mac")).toString();
    observation.aead = facts.value(QStringLiteral("aead")).toBool();
    // An absent "tls13" may be answered by the cipher suite's flag. If neither is there, the
    // member is false and listed as unavailable, so false alone does not prove an older protocol.
    observation.tls13 =
        facts.valueOr(QStringLiteral("tls13"), QStringLiteral("tls13CipherSuite"), QMetaType::Bool)
            .toBool();
    observation.handshakeType = facts.value(QStringLiteral("handshakeType")).toString();
    observation.handshakeTypeRaw = facts.value(QStringLiteral("handshakeTypeRaw")).toInt();
    observation.keyExchangeGroup = facts.value(QStringLiteral("keyExchangeGroup")).toString();
    // The number falls back to the key that also fills the text member above. The two are recorded
    // separately, so the text may be available while the number is not.
    observation.keyExchangeGroupRaw =
        facts.valueOr(QStringLiteral("keyExchangeGroupRaw"), QStringLiteral("keyExchangeGroup"),
                      QMetaType::Int)
            .toInt();
    observation.peerSignatureAlgorithm =
        facts.value(QStringLiteral("peerSignatureAlgorithm")).toString();
    observation.peerSignatureAlgorithmRaw =
        facts.valueOr(QStringLiteral("peerSignatureAlgorithmRaw"),
                      QStringLiteral("peerSignatureAlgorithm"), QMetaType::Int)
            .toInt();
}

// Without the engine's flag, the flag follows the status bits; without either,
// no claim of "no error" is made.
bool certificateHasError(TlsFacts &facts, quint32 certificateStatus)
{
    const QString flag = QStringLiteral("certificateHasError");
    // An unknown status leaves nothing to derive from. value() then marks the flag unavailable and
    // returns false, so that false is not read as a clean result.
    if (facts.has(flag) || facts.isUnavailable(memberOf(QStringLiteral("certStatus"))))
        return facts.value(flag).toBool();
    // Here the status is known and the flag is not: status 0 gives false, any set bit gives true,
    // and both count as derived.
    facts.markDerived(flag);
    return certificateStatus != 0;
}

void fillCertificate(TlsCertificateObservation &observation, TlsFacts &facts)
{
    observation.verifiedChain = facts.chain(QStringLiteral("verifiedChainDer"));
    observation.receivedChain = facts.chain(QStringLiteral("receivedChainDer"));
    // This has to be read before certificateHasError() is called, since only this read marks a
    // missing status as unavailable. In the other order a missing status would look like 0 and
    // yield a derived "no error".
    observation.certificateStatus = facts.value(QStringLiteral("certStatus")).toUInt();
    observation.certificateHasError = certificateHasError(facts, observation.certificateStatus);
    observation.issuedByKnownRoot = facts.value(QStringLiteral("issuedByKnownRoot")).toBool();
    observation.pkpBypassed = facts.value(QStringLiteral("pkpBypassed")).toBool();
    observation.clientCertificateSent =
        facts.value(QStringLiteral("clientCertificateSent")).toBool();
    observation.encryptedClientHello = facts.value(QStringLiteral("encryptedClientHello")).toBool();
    observation.fatalCertificateError =
        facts.value(QStringLiteral("fatalCertificateError")).toBool();
    observation.publicKeyHashes = facts.value(QStringLiteral("publicKeyHashes")).toStringList();
    const QVariantList hashes = facts.value(QStringLiteral("publicKeyHashesSha256")).toList();
    // The hashes are kept as raw bytes, unlike the text list above.
    for (const QVariant &hash : hashes)
        observation.publicKeyHashesSha256.append(hash.toByteArray());
    observation.signedCertificateTimestamps =
        facts.value(QStringLiteral("signedCertificateTimestamps")).toList();
    observation.ctPolicyCompliance = facts.value(QStringLiteral("ctPolicyCompliance")).toInt();
    observation.ocspResponseStatus = facts.value(QStringLiteral("ocspResponseStatus")).toInt();
    observation.ocspRevocationStatus = facts.value(QStringLiteral("ocspRevocationStatus")).toInt();
}

} // namespace

TlsCertificateObservation TlsObservationBuilder::build(const QVariantMap &info, const Load &load,
                                                       bool isSplit)
{
    TlsFacts facts(info);
    TlsCertificateObservation observation;
    observation.profileId = isSplit ? QStringLiteral("split") : QStringLiteral("main");
    // Read from the map directly, so a missing address is not listed as unavailable. An empty text
    // makes an invalid QUrl, and the load's address is used instead.
    const QUrl url(info.value(QStringLiteral("url")).toString());
    observation.url = url.isValid() ? url : load.url;
    observation.terminalStatus = terminalStatus(load.status);
    observation.observedAtUtc = QDateTime::currentDateTimeUtc();
    fillConnection(observation, facts, load);
    fillCipher(observation, facts);
    fillCertificate(observation, facts);
    // These three must follow the fill steps; taken earlier they would miss what those steps
    // record.
    observation.unavailableMembers = facts.unavailable();
    observation.derivedMembers = facts.derived();
    observation.factSource = facts.source();
    return observation;
}

int TlsObservationBuilder::networkErrorCode(QWebEngineLoadingInfo::ErrorDomain domain,
                                            int errorCode)
{
    // An HTTP status is an answer from the server, not a network failure: 404 in that domain gives
    // 0, while -105 in the connection domain is returned unchanged.
    if (domain == QWebEngineLoadingInfo::NoErrorDomain
        || domain == QWebEngineLoadingInfo::HttpStatusCodeDomain)
        return 0;
    return errorCode;
}
