#include "controller/profiles/tlsobservationbuilder.h"

#include "enginebridge/enginefidelity.h"
#include "enginebridge/loadtlsinfo.h"

#include "selfsignedcertificate.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

namespace {

const QString EngineSource = QStringLiteral("the engine's own report");

// A map in which the engine reported every fact itself.
QVariantMap completeMap(const QByteArray &der)
{
    return {{"schemaVersion", 3},
            {"url", "https://example.test:8443/page"},
            {"verifiedChainDer", QVariantList{der}},
            {"receivedChainDer", QVariantList{der}},
            {"certStatus", 0u},
            {"certificateHasError", false},
            {"tlsVersion", "TLS 1.2"},
            {"tlsVersionId", 0x0303},
            {"cipherSuiteId", 0xC02F},
            {"keyExchange", "ECDHE_RSA"},
            {"cipher", "AES_128_GCM"},
            {"mac", "AEAD"},
            {"aead", true},
            {"tls13", false},
            {"issuedByKnownRoot", true},
            {"pkpBypassed", false},
            {"clientCertificateSent", false},
            {"encryptedClientHello", true},
            {"handshakeType", "full"},
            {"handshakeTypeRaw", 1},
            {"keyExchangeGroup", "X25519"},
            {"keyExchangeGroupRaw", 29},
            {"peerSignatureAlgorithm", "rsa_pss_rsae_sha256"},
            {"peerSignatureAlgorithmRaw", 0x0804},
            {"navigationId", qint64(7000000000)},
            {"netErrorCode", -202},
            {"connectionInfoRaw", 2},
            {"connectionStatus", 0x30000},
            {"committed", true},
            {"errorPage", true},
            {"responseCached", true},
            {"fatalCertificateError", false},
            {"remoteEndpoint", "127.0.0.1:8443"},
            {"connectionInfo", "h2"},
            {"publicKeyHashes", QStringList{"sha256/AAAA"}},
            {"publicKeyHashesSha256", QVariantList{QByteArray(32, '\x01')}},
            {"signedCertificateTimestamps", QVariantList{QVariantMap{{"status", "ok"}}}},
            {"ctPolicyCompliance", 0},
            {"ocspResponseStatus", 1},
            {"ocspRevocationStatus", 2},
            {"source", EngineSource}};
}

QVariantMap without(QVariantMap map, const QStringList &keys)
{
    for (const QString &key : keys)
        map.remove(key);
    return map;
}

QVariantMap with(QVariantMap map, const QVariantMap &values)
{
    map.insert(values);
    return map;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

const TlsObservationBuilder::Load PlainLoad{QUrl("https://load.test/"),
                                            QWebEngineLoadingInfo::LoadSucceededStatus, 0,
                                            false};

} // namespace

// The observation of one load from the bridge's map: each member either holds
// what the engine reported or is named unavailable, and what was computed is
// named derived.
class tst_TlsObservationBuilder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void namesWhatTheMapLacks_data();
    void namesWhatTheMapLacks();
    void fillsFieldsFromTheirKeys();
    void certificateHasError_data();
    void certificateHasError();
    void loadFacts_data();
    void loadFacts();
    void networkErrorCode_data();
    void networkErrorCode();

private:
    QByteArray m_der;
};

void tst_TlsObservationBuilder::initTestCase()
{
    const SelfSignedCertificate certificate = SelfSignedCertificate::create();
    QVERIFY(!certificate.isNull());
    m_der = certificate.toDer();
}

void tst_TlsObservationBuilder::namesWhatTheMapLacks_data()
{
    QTest::addColumn<QVariantMap>("info");
    QTest::addColumn<QStringList>("unavailable");
    QTest::addColumn<QStringList>("derived");
    QTest::addColumn<QString>("source");
    const QVariantMap complete = completeMap(m_der);
    const QString fromLoad = EngineSource + "; netErrorCode and errorPage from the load";

    QTest::newRow("every fact from the engine") << complete << QStringList() << QStringList()
                                                << EngineSource;
    QTest::newRow("renamed keys missing")
        << without(complete, {"certStatus", "tlsVersion", "cipherSuiteId", "mac", "schemaVersion",
                              "verifiedChainDer"})
        << QStringList{"certificateStatus", "tlsProtocol", "cipherSuite", "messageAuthentication",
                       "sourceTlsInfoSchemaVersion", "verifiedChain"}
        << QStringList() << EngineSource;
    QTest::newRow("second chain marked unavailable")
        << with(complete,
                {{"fidelity", QStringList{engineFidelityText(
                                  EngineFidelity::SecondCertificateChainUnavailable)}}})
        << QStringList{"receivedChain"} << QStringList() << EngineSource;
    QTest::newRow("error facts of the load are facts")
        << without(complete, {"netErrorCode", "errorPage"}) << QStringList() << QStringList()
        << fromLoad;
    QTest::newRow("raw numbers from their names, tls13 from the suite")
        << with(without(complete, {"tls13", "keyExchangeGroupRaw", "peerSignatureAlgorithmRaw"}),
                {{"keyExchangeGroup", "29"},
                 {"peerSignatureAlgorithm", "2052"},
                 {"tls13CipherSuite", true},
                 {"derivedKeys", QStringList{"tls13CipherSuite", "aead"}}})
        << QStringList() << QStringList{"aead", "tls13"} << EngineSource;
    QTest::newRow("a name that is no number")
        << without(complete, {"keyExchangeGroupRaw"}) << QStringList{"keyExchangeGroupRaw"}
        << QStringList() << EngineSource;
    QTest::newRow("derived keys that fill nothing")
        << with(complete, {{"derivedKeys", QStringList{"tls13CipherSuite", "sanList"}}})
        << QStringList() << QStringList() << EngineSource;

    // The bridge's own map of a TLS 1.3 response with the engine's chain.
    const QJsonObject response{
        {"url", "https://localhost:8443/"},
        {"remoteIPAddress", "127.0.0.1"},
        {"remotePort", 8443},
        {"securityState", "secure"},
        {"securityDetails",
         QJsonObject{{"protocol", "TLS 1.3"},
                     {"keyExchange", ""},
                     {"keyExchangeGroup", "X25519"},
                     {"cipher", "AES_128_GCM"},
                     {"signedCertificateTimestampList", QJsonArray()}}}};
    QTest::newRow("the bridge's map")
        << LoadTlsInfo::fromResponse(response, {m_der})
        << QStringList{"receivedChain",      "navigationId",         "committed",
                       "connectionInfo",     "connectionInfoRaw",    "connectionStatus",
                       "handshakeType",      "handshakeTypeRaw",     "keyExchangeGroupRaw",
                       "peerSignatureAlgorithm", "peerSignatureAlgorithmRaw",
                       "certificateStatus",  "issuedByKnownRoot",    "pkpBypassed",
                       "clientCertificateSent", "encryptedClientHello",
                       "fatalCertificateError", "ocspResponseStatus", "ocspRevocationStatus"}
        << QStringList{"tlsVersionId",       "tls13",           "aead",
                       "cipherSuite",        "ctPolicyCompliance", "certificateHasError",
                       "publicKeyHashes",    "publicKeyHashesSha256"}
        << QString::fromLatin1(LoadTlsInfo::FactSource)
               + "; netErrorCode and errorPage from the load";
}

void tst_TlsObservationBuilder::namesWhatTheMapLacks()
{
    QFETCH(QVariantMap, info);
    QFETCH(QStringList, unavailable);
    QFETCH(QStringList, derived);
    QFETCH(QString, source);
    const TlsCertificateObservation observation =
        TlsObservationBuilder::build(info, PlainLoad, false);
    QCOMPARE(sorted(observation.unavailableMembers), sorted(unavailable));
    QCOMPARE(sorted(observation.derivedMembers), sorted(derived));
    QCOMPARE(observation.factSource, source);
    QCOMPARE(QStringList(observation.unavailableMembers).removeDuplicates(), 0);
    QCOMPARE(QStringList(observation.derivedMembers).removeDuplicates(), 0);
}

void tst_TlsObservationBuilder::fillsFieldsFromTheirKeys()
{
    const TlsCertificateObservation o =
        TlsObservationBuilder::build(completeMap(m_der), PlainLoad, true);
    QCOMPARE(o.profileId, QStringLiteral("split"));
    QCOMPARE(o.url, QUrl("https://example.test:8443/page"));
    QCOMPARE(o.terminalStatus, QStringLiteral("SUCCEEDED"));
    QVERIFY(qAbs(o.observedAtUtc.msecsTo(QDateTime::currentDateTimeUtc())) < 60000);
    QCOMPARE(o.observedAtUtc.timeSpec(), Qt::UTC);
    QCOMPARE(o.verifiedChain.size(), 1);
    QCOMPARE(o.verifiedChain.first().toDer(), m_der);
    QCOMPARE(o.receivedChain.size(), 1);
    QCOMPARE(o.sourceTlsInfoSchemaVersion, 3);
    QCOMPARE(o.tlsProtocol, QStringLiteral("TLS 1.2"));
    QCOMPARE(o.tlsVersionId, 0x0303);
    QCOMPARE(o.cipherSuite, 0xC02F);
    QCOMPARE(o.messageAuthentication, QStringLiteral("AEAD"));
    QVERIFY(o.aead && !o.tls13 && o.issuedByKnownRoot && o.encryptedClientHello);
    QCOMPARE(o.handshakeType, QStringLiteral("full"));
    QCOMPARE(o.keyExchangeGroupRaw, 29);
    QCOMPARE(o.peerSignatureAlgorithmRaw, 0x0804);
    QCOMPARE(o.navigationId, qint64(7000000000));
    // The engine's own error facts win over the load's.
    QCOMPARE(o.netErrorCode, -202);
    QVERIFY(o.committed && o.errorPage && o.responseCached);
    QCOMPARE(o.connectionStatus, 0x30000);
    QCOMPARE(o.connectionInfo, QStringLiteral("h2"));
    QCOMPARE(o.publicKeyHashes, QStringList{"sha256/AAAA"});
    QCOMPARE(o.publicKeyHashesSha256, QList<QByteArray>{QByteArray(32, '\x01')});
    QCOMPARE(o.signedCertificateTimestamps.size(), 1);
    QCOMPARE(o.ocspResponseStatus, 1);
    QCOMPARE(o.ocspRevocationStatus, 2);
}

void tst_TlsObservationBuilder::certificateHasError_data()
{
    QTest::addColumn<QVariantMap>("info");
    QTest::addColumn<bool>("hasError");
    QTest::addColumn<bool>("unavailable");
    QTest::addColumn<bool>("derived");
    const QVariantMap complete = completeMap(m_der);
    QTest::newRow("engine's flag") << with(complete, {{"certificateHasError", true}}) << true
                                   << false << false;
    QTest::newRow("status bits set, no flag")
        << with(without(complete, {"certificateHasError"}), {{"certStatus", 0x10u}}) << true
        << false << true;
    QTest::newRow("status clear, no flag")
        << without(complete, {"certificateHasError"}) << false << false << true;
    // No status measured: "no error" would be a claim nobody measured.
    QTest::newRow("neither status nor flag")
        << without(complete, {"certificateHasError", "certStatus"}) << false << true << false;
}

void tst_TlsObservationBuilder::certificateHasError()
{
    QFETCH(QVariantMap, info);
    QFETCH(bool, hasError);
    QFETCH(bool, unavailable);
    QFETCH(bool, derived);
    const TlsCertificateObservation observation =
        TlsObservationBuilder::build(info, PlainLoad, false);
    QCOMPARE(observation.certificateHasError, hasError);
    QCOMPARE(observation.unavailableMembers.contains("certificateHasError"), unavailable);
    QCOMPARE(observation.derivedMembers.contains("certificateHasError"), derived);
}

void tst_TlsObservationBuilder::loadFacts_data()
{
    QTest::addColumn<QVariantMap>("info");
    QTest::addColumn<int>("status");
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("terminalStatus");
    const QVariantMap bare = without(completeMap(m_der), {"netErrorCode", "errorPage"});
    QTest::newRow("failed, the map's URL")
        << bare << int(QWebEngineLoadingInfo::LoadFailedStatus)
        << QUrl("https://example.test:8443/page") << "FAILED";
    QTest::newRow("stopped, no URL in the map")
        << without(bare, {"url"}) << int(QWebEngineLoadingInfo::LoadStoppedStatus)
        << QUrl("https://load.test/") << "STOPPED";
    QTest::newRow("an empty URL in the map")
        << with(bare, {{"url", ""}}) << int(QWebEngineLoadingInfo::LoadSucceededStatus)
        << QUrl("https://load.test/") << "SUCCEEDED";
}

void tst_TlsObservationBuilder::loadFacts()
{
    QFETCH(QVariantMap, info);
    QFETCH(int, status);
    QFETCH(QUrl, url);
    QFETCH(QString, terminalStatus);
    const TlsObservationBuilder::Load load{
        QUrl("https://load.test/"), QWebEngineLoadingInfo::LoadStatus(status), -105, true};
    const TlsCertificateObservation observation = TlsObservationBuilder::build(info, load, false);
    QCOMPARE(observation.profileId, QStringLiteral("main"));
    QCOMPARE(observation.url, url);
    QCOMPARE(observation.terminalStatus, terminalStatus);
    QCOMPARE(observation.netErrorCode, -105);
    QVERIFY(observation.errorPage);
    QVERIFY(!observation.unavailableMembers.contains("netErrorCode"));
    QVERIFY(!observation.unavailableMembers.contains("errorPage"));
}

// An answered load's HTTP status is no network error; the engine's own codes stay.
void tst_TlsObservationBuilder::networkErrorCode_data()
{
    QTest::addColumn<int>("domain");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("expected");
    QTest::newRow("answered 200") << int(QWebEngineLoadingInfo::HttpStatusCodeDomain) << 200 << 0;
    QTest::newRow("answered 404") << int(QWebEngineLoadingInfo::HttpStatusCodeDomain) << 404 << 0;
    QTest::newRow("no error") << int(QWebEngineLoadingInfo::NoErrorDomain) << 0 << 0;
    QTest::newRow("connection refused")
        << int(QWebEngineLoadingInfo::ConnectionErrorDomain) << -102 << -102;
    QTest::newRow("certificate") << int(QWebEngineLoadingInfo::CertificateErrorDomain) << -202
                                 << -202;
    QTest::newRow("name not resolved") << int(QWebEngineLoadingInfo::DnsErrorDomain) << -105
                                       << -105;
}

void tst_TlsObservationBuilder::networkErrorCode()
{
    QFETCH(int, domain);
    QFETCH(int, code);
    QFETCH(int, expected);
    QCOMPARE(TlsObservationBuilder::networkErrorCode(
                 QWebEngineLoadingInfo::ErrorDomain(domain), code),
             expected);
}

QTEST_GUILESS_MAIN(tst_TlsObservationBuilder)
#include "tst_tlsobservationbuilder.moc"
