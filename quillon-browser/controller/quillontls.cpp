#include "controller/quillon.h"

#include "controller/viewstartupdiagnostics.h"

#include "timelines/tlscertificateobservation.h"
#include "timelines/tlscertificatetimelinerecorder.h"

#include "enginebridge/enginefidelity.h"
#include "enginebridge/loadtlsinfo.h"
#include "enginebridge/webviewadapter.h"

#include <QDateTime>
#include <QSslCertificate>
#include <QWebEngineLoadingInfo>

#include <memory>

namespace {

// The facts of the bridge's TLS map. A key the map lacks is listed as
// unavailable instead of being stored as a measured false or 0; the stored
// value is then the fallback only so the field has one.
class TlsFacts
{
public:
    explicit TlsFacts(const QVariantMap &info)
        : m_info(info)
    {
        const QStringList fidelity = info.value(QStringLiteral("fidelity")).toStringList();
        if (fidelity.contains(engineFidelityText(EngineFidelity::SecondCertificateChainUnavailable)))
            m_unavailable.append(QStringLiteral("receivedChainDer"));
    }

    QVariant value(const QString &key, const QVariant &fallback = QVariant())
    {
        if (m_info.contains(key))
            return m_info.value(key);
        if (!m_unavailable.contains(key))
            m_unavailable.append(key);
        return fallback;
    }
    // The key's value, else the value under a related key that holds the same
    // fact (a raw number given only as its named form counts as unavailable).
    QVariant valueOr(const QString &key, const QString &relatedKey, QMetaType::Type type)
    {
        if (m_info.contains(key))
            return m_info.value(key);
        QVariant related = m_info.value(relatedKey);
        if (related.isValid() && related.convert(QMetaType(type)))
            return related;
        m_unavailable.append(key);
        return QVariant(QMetaType(type));
    }
    QList<QSslCertificate> chain(const QString &key)
    {
        QList<QSslCertificate> certificates;
        const QVariantList ders = value(key).toList();
        for (const QVariant &der : ders)
            certificates.append(QSslCertificate::fromData(der.toByteArray(), QSsl::Der));
        return certificates;
    }
    QStringList unavailable() const { return m_unavailable; }

private:
    const QVariantMap &m_info;
    QStringList m_unavailable;
};

QString loadStatusName(QWebEngineLoadingInfo::LoadStatus status)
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
    return QStringLiteral("UNKNOWN");
}

void fillConnection(TlsCertificateObservation &observation, TlsFacts &facts,
                    const QWebEngineLoadingInfo &load)
{
    observation.navigationId = facts.value(QStringLiteral("navigationId"), 0).toLongLong();
    observation.netErrorCode =
        facts.value(QStringLiteral("netErrorCode"), load.errorCode()).toInt();
    observation.committed = facts.value(QStringLiteral("committed"), false).toBool();
    observation.errorPage =
        facts.value(QStringLiteral("errorPage"), load.isErrorPage()).toBool();
    observation.responseCached = facts.value(QStringLiteral("responseCached"), false).toBool();
    observation.remoteEndpoint = facts.value(QStringLiteral("remoteEndpoint")).toString();
    observation.connectionInfo = facts.value(QStringLiteral("connectionInfo")).toString();
    observation.connectionInfoRaw = facts.value(QStringLiteral("connectionInfoRaw"), 0).toInt();
    observation.sourceTlsInfoSchemaVersion = facts.value(QStringLiteral("schemaVersion"), 0).toInt();
    observation.connectionStatus = facts.value(QStringLiteral("connectionStatus"), 0).toInt();
}

void fillCipher(TlsCertificateObservation &observation, TlsFacts &facts)
{
    observation.tlsVersionId = facts.value(QStringLiteral("tlsVersionId"), 0).toInt();
    observation.tlsProtocol = facts.value(QStringLiteral("tlsVersion")).toString();
    observation.cipherSuite = facts.value(QStringLiteral("cipherSuiteId"), 0).toInt();
    observation.keyExchange = facts.value(QStringLiteral("keyExchange")).toString();
    observation.cipher = facts.value(QStringLiteral("cipher")).toString();
    observation.messageAuthentication = facts.value(QStringLiteral("mac")).toString();
    observation.aead = facts.value(QStringLiteral("aead"), false).toBool();
    observation.tls13 =
        facts.valueOr(QStringLiteral("tls13"), QStringLiteral("tls13CipherSuite"), QMetaType::Bool)
            .toBool();
    observation.handshakeType = facts.value(QStringLiteral("handshakeType")).toString();
    observation.handshakeTypeRaw = facts.value(QStringLiteral("handshakeTypeRaw"), 0).toInt();
    observation.keyExchangeGroup = facts.value(QStringLiteral("keyExchangeGroup")).toString();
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

void fillCertificate(TlsCertificateObservation &observation, TlsFacts &facts)
{
    observation.verifiedChain = facts.chain(QStringLiteral("verifiedChainDer"));
    observation.receivedChain = facts.chain(QStringLiteral("receivedChainDer"));
    observation.certificateStatus = facts.value(QStringLiteral("certStatus"), 0u).toUInt();
    observation.certificateHasError =
        facts.value(QStringLiteral("certificateHasError"), observation.certificateStatus != 0).toBool();
    observation.issuedByKnownRoot = facts.value(QStringLiteral("issuedByKnownRoot"), false).toBool();
    observation.pkpBypassed = facts.value(QStringLiteral("pkpBypassed"), false).toBool();
    observation.clientCertificateSent =
        facts.value(QStringLiteral("clientCertificateSent"), false).toBool();
    observation.encryptedClientHello =
        facts.value(QStringLiteral("encryptedClientHello"), false).toBool();
    observation.fatalCertificateError =
        facts.value(QStringLiteral("fatalCertificateError"), false).toBool();
    observation.publicKeyHashes = facts.value(QStringLiteral("publicKeyHashes")).toStringList();
    for (const QVariant &hash : facts.value(QStringLiteral("publicKeyHashesSha256")).toList())
        observation.publicKeyHashesSha256.append(hash.toByteArray());
    observation.signedCertificateTimestamps =
        facts.value(QStringLiteral("signedCertificateTimestamps")).toList();
    observation.ctPolicyCompliance = facts.value(QStringLiteral("ctPolicyCompliance"), 0).toInt();
    observation.ocspResponseStatus = facts.value(QStringLiteral("ocspResponseStatus"), 0).toInt();
    observation.ocspRevocationStatus =
        facts.value(QStringLiteral("ocspRevocationStatus"), 0).toInt();
}

// The map describes this load when it was made from the load's own response.
bool describes(const QVariantMap &info, const QWebEngineLoadingInfo &load)
{
    return !info.isEmpty() && QUrl(info.value(QStringLiteral("url")).toString()) == load.url();
}

} // namespace

void Quillon::watchTlsOf(QQuickWebEngineView *view, bool isSplit)
{
    LoadTlsInfo *tls = startupDiagnosticsFor(view)->loadTlsInfo(view);
    // The chain arrives shortly after the load may have ended: a finished load
    // whose facts are not in yet waits for them until the view's next load.
    auto pending = std::make_shared<QMetaObject::Connection>();
    const QPointer<QQuickWebEngineView> target(view);
    connect(view, &QQuickWebEngineView::loadingChanged, this,
            [this, target, tls, isSplit, pending](const QWebEngineLoadingInfo &load) {
                disconnect(*pending);
                if (!target || load.status() == QWebEngineLoadingInfo::LoadStartedStatus)
                    return;
                if (describes(tls->tlsInfo(), load)) {
                    observeTls(target, load, isSplit);
                    return;
                }
                *pending = connect(tls, &LoadTlsInfo::tlsInfoChanged, this,
                                   [this, target, tls, isSplit, pending, load] {
                                       if (!target || !describes(tls->tlsInfo(), load))
                                           return;
                                       disconnect(*pending);
                                       observeTls(target, load, isSplit);
                                   });
            });
}

void Quillon::observeTls(QQuickWebEngineView *view, const QWebEngineLoadingInfo &load,
                         bool isSplit)
{
    const QVariantMap info = startupDiagnosticsFor(view)->loadTlsInfo(view)->tlsInfo();
    if (!m_tlsTimeline || load.status() == QWebEngineLoadingInfo::LoadStartedStatus
        || info.isEmpty()) {
        return;
    }
    TlsFacts facts(info);
    TlsCertificateObservation observation;
    observation.profileId = isSplit ? QStringLiteral("split") : QStringLiteral("main");
    const QUrl url(info.value(QStringLiteral("url")).toString());
    observation.url = url.isValid() ? url : load.url();
    observation.terminalStatus = loadStatusName(load.status());
    observation.observedAtUtc = QDateTime::currentDateTimeUtc();
    fillConnection(observation, facts, load);
    fillCipher(observation, facts);
    fillCertificate(observation, facts);
    observation.unavailableMembers = facts.unavailable();
    if (!m_tlsTimeline->recordObservation(observation))
        qWarning() << "TLS certificate timeline observation rejected:" << m_tlsTimeline->lastError();
}
