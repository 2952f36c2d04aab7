#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>

// One finished page load's TLS connection and certificate chains, as the controller
// fills it from the engine bridge's facts of the load. The engine does not supply every
// fact: unavailableMembers names the evidence-record members it did not give (their
// fields hold only a placeholder and the record states them as null), derivedMembers
// those this program computed from what it gave, factSource where the rest comes from.
struct TlsCertificateObservation
{
    QString profileId; // "main" or "split"
    QUrl url;
    QString terminalStatus; // "STARTED", "STOPPED", "SUCCEEDED", "FAILED" or "UNKNOWN"
    QDateTime observedAtUtc; // invalid: the current time
    QList<QSslCertificate> verifiedChain; // leaf first
    QList<QSslCertificate> receivedChain; // leaf first
    int sourceTlsInfoSchemaVersion = 0;
    quint32 certificateStatus = 0;
    bool certificateHasError = false;
    QString tlsProtocol;
    int cipherSuite = 0;
    QString keyExchange;
    QString cipher;
    QString messageAuthentication;
    bool aead = false;
    bool tls13 = false;
    bool issuedByKnownRoot = false;
    bool pkpBypassed = false;
    bool clientCertificateSent = false;
    bool encryptedClientHello = false;
    QString handshakeType;
    QString keyExchangeGroup;
    QString peerSignatureAlgorithm;
    qint64 navigationId = 0;
    int netErrorCode = 0;
    int connectionInfoRaw = 0;
    int connectionStatus = 0;
    bool committed = false;
    bool errorPage = false;
    bool responseCached = false;
    bool fatalCertificateError = false;
    QString remoteEndpoint;
    QString connectionInfo;
    QStringList publicKeyHashes;
    QList<QByteArray> publicKeyHashesSha256;
    int tlsVersionId = 0;
    int handshakeTypeRaw = 0;
    QVariantList signedCertificateTimestamps;
    int ctPolicyCompliance = 0;
    int ocspResponseStatus = 0;
    int ocspRevocationStatus = 0;
    int keyExchangeGroupRaw = 0;
    int peerSignatureAlgorithmRaw = 0;

    // Evidence-record member names (e.g. "receivedChain", "certificateStatus").
    QStringList unavailableMembers;
    QStringList derivedMembers;
    QString factSource;
};

Q_DECLARE_METATYPE(TlsCertificateObservation)
