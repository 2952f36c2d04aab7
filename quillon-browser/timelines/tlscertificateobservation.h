#pragma once

#include <QByteArrayList>
#include <QDateTime>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>

// The TLS facts of one finished load, as the controller hands them to the
// certificate timeline. Keys the engine bridge could not supply are named in
// unavailableKeys: their fields hold no measurement, only the default.
struct TlsCertificateObservation
{
    QString profileId; // "main" or "split"
    QUrl url;
    QString loadStatus; // "STARTED", "STOPPED", "SUCCEEDED", "FAILED" or "UNKNOWN"
    QDateTime observedAt; // UTC
    qint64 navigationId = 0;
    int netErrorCode = 0;
    bool committed = false;
    bool errorPage = false;
    bool responseCached = false;
    QString remoteEndpoint;
    QString connectionInfo;
    int connectionInfoRaw = 0;
    QList<QSslCertificate> verifiedChain;
    QList<QSslCertificate> receivedChain;
    int schemaVersion = 0;
    uint certStatus = 0;
    bool certificateHasError = false;
    int connectionStatus = 0;
    int tlsVersionId = 0;
    QString tlsVersion;
    int cipherSuiteId = 0;
    QString keyExchange;
    QString cipher;
    QString mac;
    bool aead = false;
    bool tls13 = false;
    bool issuedByKnownRoot = false;
    bool pkpBypassed = false;
    bool clientCertificateSent = false;
    bool encryptedClientHello = false;
    QString handshakeType;
    int handshakeTypeRaw = 0;
    QString keyExchangeGroup;
    int keyExchangeGroupRaw = 0;
    QString peerSignatureAlgorithm;
    int peerSignatureAlgorithmRaw = 0;
    bool fatalCertificateError = false;
    QStringList publicKeyHashes;
    QByteArrayList publicKeyHashesSha256;
    QVariantList signedCertificateTimestamps;
    int ctPolicyCompliance = 0;
    int ocspResponseStatus = 0;
    int ocspRevocationStatus = 0;
    // The bridge's keys it could not supply for this load.
    QStringList unavailableKeys;
};
