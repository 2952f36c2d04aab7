/*
 * Listens to the engine's DevTools events and keeps one map of TLS facts for a view's latest
 * main-frame load. A matching Network.responseReceived empties the map, then either signals at
 * once (no securityDetails) or asks for the certificate chain; the reply builds the map from the
 * saved response and the chain, then signals. The load counter m_load ties the two asynchronous
 * halves together, so a reply that belongs to an earlier load is dropped. Turning a response into
 * a map is done by static functions that use no state of the object.
 */
#include "loadtlsinfo.h"

#include "enginebridge/devtoolsclient.h"
#include "enginebridge/devtoolssessionregistry.h"
#include "enginebridge/enginefidelity.h"
#include "enginebridge/rawheaderblock.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QSslCertificate>
#include <QSslKey>
#include <QUrl>

namespace {

// 0 for a protocol outside the table.
int tlsVersionId(const QString &protocol)
{
    // Both spellings "TLS 1" and "TLS 1.0" give 0x0301. A text outside the table gets the hash's
    // default of 0, which connectionFacts() takes as "no number" and leaves the key out.
    static const QHash<QString, int> ids = {{QStringLiteral("TLS 1.3"), 0x0304},
                                            {QStringLiteral("TLS 1.2"), 0x0303},
                                            {QStringLiteral("TLS 1.1"), 0x0302},
                                            {QStringLiteral("TLS 1"), 0x0301},
                                            {QStringLiteral("TLS 1.0"), 0x0301}};
    return ids.value(protocol);
}

// IANA numbers of the suites the engine offers; 0 for any other.
int cipherSuiteId(const QString &keyExchange, const QString &cipher)
{
    // The key is key exchange, a bar, then cipher. TLS 1.3 suites do not name a key exchange, so
    // their keys start with the bar: an empty text and "AES_128_GCM" give "|AES_128_GCM", 0x1301.
    static const QHash<QString, int> ids = {
        {QStringLiteral("|AES_128_GCM"), 0x1301},
        {QStringLiteral("|AES_256_GCM"), 0x1302},
        {QStringLiteral("|CHACHA20_POLY1305"), 0x1303},
        {QStringLiteral("ECDHE_ECDSA|AES_128_GCM"), 0xC02B},
        {QStringLiteral("ECDHE_RSA|AES_128_GCM"), 0xC02F},
        {QStringLiteral("ECDHE_ECDSA|AES_256_GCM"), 0xC02C},
        {QStringLiteral("ECDHE_RSA|AES_256_GCM"), 0xC030},
        {QStringLiteral("ECDHE_RSA|CHACHA20_POLY1305"), 0xCCA8},
        {QStringLiteral("ECDHE_ECDSA|CHACHA20_POLY1305"), 0xCCA9},
    };
    // For example "ECDHE_RSA" and "AES_128_GCM" are looked up as "ECDHE_RSA|AES_128_GCM" and give
    // 0xC02F. The match is exact, so a different spelling or case gives 0.
    return ids.value(keyExchange + QLatin1Char('|') + cipher);
}

// The keys this bridge computes from the engine's texts and the chain rather
// than reading them from the engine.
const QStringList &derivedKeys()
{
    // These names must equal the keys inserted by connectionFacts() and chainFacts(). A newly
    // computed fact has to be added here too, or fromResponse() will not list it as derived.
    static const QStringList keys = {
        QStringLiteral("tlsVersionId"),        QStringLiteral("tls13"),
        QStringLiteral("tls13CipherSuite"),    QStringLiteral("aead"),
        QStringLiteral("cipherSuiteId"),       QStringLiteral("ctPolicyCompliance"),
        QStringLiteral("certificateHasError"), QStringLiteral("publicKeyHashes"),
        QStringLiteral("publicKeyHashesSha256")};
    return keys;
}

int ctCompliance(const QString &text)
{
    // The engine's ct::CTPolicyCompliance: complies 0, not enough SCTs 1,
    // details not available 4.
    if (text == QLatin1String("compliant"))
        return 0;
    if (text == QLatin1String("not-compliant"))
        return 1;
    // Every other text, an empty one included, counts as details not available.
    return 4;
}

} // namespace

LoadTlsInfo::LoadTlsInfo(QObject *view, QObject *profile, QObject *parent)
    : QObject(parent)
    , m_view(view)
{
    // The registry is shared, so its signal brings events of other sessions as well; onEvent()
    // picks out those of this view.
    auto *registry = DevToolsSessionRegistry::instance();
    registry->registerView(view, profile);
    connect(registry, &DevToolsSessionRegistry::eventReceived, this, &LoadTlsInfo::onEvent);
}

// Empty before the first load, after a load without TLS, and between a TLS load's response and the
// reply with its chain.
QVariantMap LoadTlsInfo::tlsInfo() const { return m_info; }

void LoadTlsInfo::onEvent(const QString &sessionId, const QString &method,
                          const QJsonObject &params)
{
    // Document responses include those of subframes, so the type alone does not prove a main-frame
    // load; the frame test below does that.
    if (method != QLatin1String("Network.responseReceived")
        || params.value(QStringLiteral("type")).toString() != QLatin1String("Document"))
        return;
    auto *registry = DevToolsSessionRegistry::instance();
    // The main frame's id equals the id of its page target, which tells it from an iframe in the
    // same session. m_view is null once the view is destroyed, and events are then ignored.
    if (!m_view || registry->sessionForView(m_view) != sessionId
        || params.value(QStringLiteral("frameId")).toString() != registry->targetForSession(sessionId))
        return;
    // Counted for loads without TLS too, so that they also outdate a pending request: if load 3
    // waits for its chain and load 4 is plain HTTP, the reply for 3 finds m_load at 4 and cannot
    // fill the cleared map.
    const quint64 load = ++m_load;
    const QJsonObject response = params.value(QStringLiteral("response")).toObject();
    // The previous load's facts no longer describe the view, even for the same
    // URL: until the chain is in, the map is empty.
    m_info.clear();
    // With no chain to wait for, the empty map is already the final answer. A TLS load signals
    // later, from the reply.
    if (!response.contains(QStringLiteral("securityDetails"))) {
        emit tlsInfoChanged();
        return;
    }
    fetchChain(sessionId, response, load);
}

void LoadTlsInfo::fetchChain(const QString &sessionId, const QJsonObject &response, quint64 load)
{
    // Network.getCertificate wants an origin, so only scheme, host and port stay: path, query,
    // fragment and user info are cut off, while an explicit port such as 8443 is kept.
    const QUrl url(response.value(QStringLiteral("url")).toString());
    const QString origin = url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment
                                        | QUrl::RemoveUserInfo)
                               .toString(QUrl::FullyEncoded);
    // The reply may arrive after this object is gone. The lambda therefore holds a guarded
    // pointer, and its own copy of the response.
    const QPointer<LoadTlsInfo> self(this);
    DevToolsClient::instance()->send(
        QStringLiteral("Network.getCertificate"), QJsonObject{{QStringLiteral("origin"), origin}},
        sessionId, [self, response, load](const QJsonObject &result, const QString &error) {
            // The pointer has to be tested first, because m_load is read through it.
            if (!self || load != self->m_load)
                return;
            QList<QByteArray> chain;
            const QJsonArray names = result.value(QStringLiteral("tableNames")).toArray();
            // Each entry of tableNames is one certificate as base64 of its DER form. Without that
            // array the chain is empty, and the connection facts are still published.
            for (const QJsonValue &name : names)
                chain.append(QByteArray::fromBase64(name.toString().toLatin1()));
            self->m_info = fromResponse(response, chain);
            // Has to follow the assignment above, which replaces the whole map.
            if (!error.isEmpty())
                self->m_info.insert(QStringLiteral("chainError"), error);
            emit self->tlsInfoChanged();
        });
}

QVariantMap LoadTlsInfo::fromResponse(const QJsonObject &response,
                                      const QList<QByteArray> &chainDer)
{
    // The two maps share no key, so the merge overwrites nothing. The list of derived keys is made
    // after it because it looks at what is present.
    QVariantMap info = connectionFacts(response);
    info.insert(chainFacts(chainDer));
    QStringList derived;
    for (const QString &key : derivedKeys()) {
        // A key that was left out is not named: for a suite without a known number,
        // "cipherSuiteId" is missing from both the map and this list.
        if (info.contains(key))
            derived.append(key);
    }
    info.insert(QStringLiteral("derivedKeys"), derived);
    info.insert(QStringLiteral("source"), QString::fromLatin1(FactSource));
    return info;
}

QVariantMap LoadTlsInfo::connectionFacts(const QJsonObject &response)
{
    const QJsonObject details = response.value(QStringLiteral("securityDetails")).toObject();
    const QString protocol = details.value(QStringLiteral("protocol")).toString();
    const QString keyExchange = details.value(QStringLiteral("keyExchange")).toString();
    const QString cipher = details.value(QStringLiteral("cipher")).toString();
    const QString mac = details.value(QStringLiteral("mac")).toString();
    QVariantMap info;
    info.insert(QStringLiteral("schemaVersion"), SchemaVersion);
    info.insert(QStringLiteral("url"), response.value(QStringLiteral("url")).toString());
    info.insert(QStringLiteral("remoteEndpoint"),
                RawHeaderBlock::remoteAddress(
                    response.value(QStringLiteral("remoteIPAddress")).toString(),
                    response.value(QStringLiteral("remotePort")).toInt()));
    info.insert(QStringLiteral("tlsVersion"), protocol);
    // A version id of 0 means unknown and is not stored, so a reader must test for the key.
    if (const int versionId = tlsVersionId(protocol))
        info.insert(QStringLiteral("tlsVersionId"), versionId);
    info.insert(QStringLiteral("tls13"), protocol == QLatin1String("TLS 1.3"));
    info.insert(QStringLiteral("tls13CipherSuite"), protocol == QLatin1String("TLS 1.3"));
    info.insert(QStringLiteral("keyExchange"), keyExchange);
    info.insert(QStringLiteral("keyExchangeGroup"),
                details.value(QStringLiteral("keyExchangeGroup")).toString());
    info.insert(QStringLiteral("cipher"), cipher);
    info.insert(QStringLiteral("mac"), mac);
    // AEAD ciphers have no separate MAC, so an empty mac text is the sign of one.
    info.insert(QStringLiteral("aead"), mac.isEmpty());
    // A suite outside the table has no number this program knows: none is claimed.
    if (const int suite = cipherSuiteId(keyExchange, cipher))
        info.insert(QStringLiteral("cipherSuiteId"), suite);
    info.insert(QStringLiteral("subjectName"), details.value(QStringLiteral("subjectName")).toString());
    info.insert(QStringLiteral("issuer"), details.value(QStringLiteral("issuer")).toString());
    info.insert(QStringLiteral("sanList"),
                details.value(QStringLiteral("sanList")).toArray().toVariantList());
    info.insert(QStringLiteral("validFrom"), details.value(QStringLiteral("validFrom")).toDouble());
    info.insert(QStringLiteral("validTo"), details.value(QStringLiteral("validTo")).toDouble());
    info.insert(QStringLiteral("signedCertificateTimestamps"),
                details.value(QStringLiteral("signedCertificateTimestampList")).toArray()
                    .toVariantList());
    info.insert(QStringLiteral("ctPolicyCompliance"),
                ctCompliance(details.value(QStringLiteral("certificateTransparencyCompliance"))
                                 .toString()));
    // Any state but "secure" sets the flag, a missing one included. It is inferred from the state
    // of the whole response, hence its place among the derived keys.
    info.insert(QStringLiteral("certificateHasError"),
                response.value(QStringLiteral("securityState")).toString()
                    != QLatin1String("secure"));
    // True for either cache; the response then did not come over the network for this load.
    info.insert(QStringLiteral("responseCached"),
                response.value(QStringLiteral("fromDiskCache")).toBool()
                    || response.value(QStringLiteral("fromPrefetchCache")).toBool());
    info.insert(QStringLiteral("fidelity"),
                QStringList{engineFidelityText(EngineFidelity::SecondCertificateChainUnavailable)});
    return info;
}

QVariantMap LoadTlsInfo::chainFacts(const QList<QByteArray> &chainDer)
{
    // The chain keeps every certificate, but the hash lists skip those without a readable key.
    // With three certificates and one such key the chain has 3 entries and each hash list 2, so
    // their indexes need not match.
    QVariantList chain;
    QStringList hashes;
    QVariantList rawHashes;
    for (const QByteArray &der : chainDer) {
        chain.append(der);
        // Public-key pins hash the DER SubjectPublicKeyInfo.
        const QByteArray spki =
            QSslCertificate(der, QSsl::Der).publicKey().toDer();
        // A certificate that Qt cannot parse gives a null key and an empty DER text. Hashing that
        // would produce a valid-looking pin of nothing.
        if (spki.isEmpty())
            continue;
        // The same hash is stored in two forms: 32 raw bytes, and "sha256/" followed by 44 base64
        // characters.
        const QByteArray hash = QCryptographicHash::hash(spki, QCryptographicHash::Sha256);
        rawHashes.append(hash);
        hashes.append(QStringLiteral("sha256/") + QString::fromLatin1(hash.toBase64()));
    }
    // The received chain is present but empty; "fidelity" in connectionFacts() gives the reason.
    return QVariantMap{{QStringLiteral("verifiedChainDer"), chain},
                       {QStringLiteral("receivedChainDer"), QVariantList{}},
                       {QStringLiteral("publicKeyHashes"), hashes},
                       {QStringLiteral("publicKeyHashesSha256"), rawHashes}};
}
