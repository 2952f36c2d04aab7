/*
 * Checks how LoadTlsInfo turns what the engine reports about a response into a map of TLS facts.
 * The data-driven test passes hand-made JSON straight to fromResponse() and needs no page. The
 * other test makes a real https load: it registers the profile, waits for the bridge, opens a view
 * and loads twice. The first load lets the registry find the session of the view; the facts of the
 * second are compared with the certificate the server holds.
 */
#include "enginetestsupport.h"
#include "localhttpserver.h"
#include "signalwait.h"

#include "enginebridge/devtoolssessionregistry.h"
#include "enginebridge/enginefidelity.h"
#include "enginebridge/loadtlsinfo.h"

#include <QJsonDocument>
#include <QQuickWebEngineProfile>
#include <QSignalSpy>
#include <QTest>

// The TLS facts of a load from a local https server with a certificate made for
// the test (the engine accepts it through --ignore-certificate-errors, set for
// this test alone), compared with that certificate.
class tst_LoadTlsInfo : public QObject
{
    Q_OBJECT

private slots:
    void mapsSecurityDetails_data();
    void mapsSecurityDetails();
    void factsOfAnHttpsLoadMatchTheServerCertificate();
};

// versionId and suite 0: the map must not hold the key at all.
void tst_LoadTlsInfo::mapsSecurityDetails_data()
{
    QTest::addColumn<QByteArray>("details");
    QTest::addColumn<int>("versionId");
    QTest::addColumn<int>("suite");
    QTest::addColumn<bool>("aead");
    // A TLS 1.3 suite does not include the key exchange, so the cipher is enough for a number:
    // AES_256_GCM gives 0x1302.
    QTest::newRow("TLS 1.3")
        << QByteArray(R"({"protocol":"TLS 1.3","keyExchange":"","keyExchangeGroup":"X25519",
                         "cipher":"AES_256_GCM","certificateTransparencyCompliance":"compliant"})")
        << 0x0304 << 0x1302 << true;
    // The version is still claimed as 0x0303 although the suite is not; the two keys are
    // independent of each other.
    QTest::newRow("TLS 1.2 with a MAC: no suite number")
        << QByteArray(R"({"protocol":"TLS 1.2","keyExchange":"ECDHE_RSA","keyExchangeGroup":"P-256",
                         "cipher":"AES_128_CBC","mac":"HMAC-SHA1"})")
        << 0x0303 << 0 << false;
    // In TLS 1.2 the key exchange is part of the suite: ECDHE_RSA with AES_128_GCM is 0xC02F,
    // whereas the same cipher without a key exchange gives 0x1301 in the last row.
    QTest::newRow("TLS 1.2 AEAD")
        << QByteArray(R"({"protocol":"TLS 1.2","keyExchange":"ECDHE_RSA","keyExchangeGroup":"X25519",
                         "cipher":"AES_128_GCM"})")
        << 0x0303 << 0xC02F << true;
    QTest::newRow("unknown protocol: no version number")
        << QByteArray(R"({"protocol":"QUIC","keyExchange":"","cipher":"AES_128_GCM"})") << 0
        << 0x1301 << true;
}

void tst_LoadTlsInfo::mapsSecurityDetails()
{
    QFETCH(QByteArray, details);
    QFETCH(int, versionId);
    QFETCH(int, suite);
    QFETCH(bool, aead);
    QJsonObject response{{"url", "https://a.localhost:8443/"},
                         {"remoteIPAddress", "127.0.0.1"},
                         {"remotePort", 8443},
                         {"securityState", "secure"},
                         {"securityDetails", QJsonDocument::fromJson(details).object()}};
    // The second argument is left empty, which is why the verified chain is expected to be empty
    // further down.
    const QVariantMap info = LoadTlsInfo::fromResponse(response, {});
    QCOMPARE(info.value("schemaVersion").toInt(), LoadTlsInfo::SchemaVersion);
    QCOMPARE(info.value("url").toString(), QString("https://a.localhost:8443/"));
    QCOMPARE(info.value("remoteEndpoint").toString(), QString("127.0.0.1:8443"));
    // Presence is checked apart from the value, since toInt() of a missing key is 0 as well and
    // could not tell an absent number from a stored 0.
    QCOMPARE(info.contains("tlsVersionId"), versionId != 0);
    QCOMPARE(info.value("tlsVersionId").toInt(), versionId);
    QCOMPARE(info.contains("cipherSuiteId"), suite != 0);
    QCOMPARE(info.value("cipherSuiteId").toInt(), suite);
    QCOMPARE(info.value("aead").toBool(), aead);
    // Follows the version number alone: the QUIC row has a TLS 1.3 suite number but must still say
    // false.
    QCOMPARE(info.value("tls13").toBool(), versionId == 0x0304);
    QCOMPARE(info.value("certificateHasError").toBool(), false);
    QVERIFY(info.value("verifiedChainDer").toList().isEmpty());
    // Facts of the navigation the response does not tell are not claimed.
    for (const char *key : {"committed", "errorPage", "netErrorCode"})
        QVERIFY2(!info.contains(key), key);

    // Every computed key present is named, and only those.
    QStringList derived{"tls13",
                        "tls13CipherSuite",
                        "aead",
                        "ctPolicyCompliance",
                        "certificateHasError",
                        "publicKeyHashes",
                        "publicKeyHashesSha256"};
    // The two numbers are named only where they exist. The first row thus expects nine names, the
    // QUIC row eight: the seven fixed ones and cipherSuiteId.
    if (versionId)
        derived.append("tlsVersionId");
    if (suite)
        derived.append("cipherSuiteId");
    QStringList named = info.value("derivedKeys").toStringList();
    // Both lists are sorted because the order of the names is not part of what is checked, but a
    // duplicate would still fail.
    named.sort();
    derived.sort();
    QCOMPARE(named, derived);
    for (const QString &key : named)
        QVERIFY2(info.contains(key), qPrintable(key));
    QCOMPARE(info.value("source").toString(), QString::fromLatin1(LoadTlsInfo::FactSource));
}

void tst_LoadTlsInfo::factsOfAnHttpsLoadMatchTheServerCertificate()
{
    LocalHttpServer server;
    QVERIFY(server.listenTls());
    // Answers are stored by full target including the query, so each of the two loads needs its
    // own entry.
    for (const QByteArray &target : {QByteArray("/"), QByteArray("/?again")})
        server.setResponse(target, 200, "<html><body>tls</body></html>",
                           {{"Content-Type", "text/html"}});
    QQuickWebEngineProfile profile;
    profile.setStorageName(QStringLiteral("norva-tls"));
    profile.setOffTheRecord(true);
    // Registered under the same name as the storage name, before a view uses the profile.
    DevToolsSessionRegistry::instance()->registerProfile(&profile, QStringLiteral("norva-tls"));
    QVERIFY(EngineTestSupport::waitForBridge());
    EngineTestSupport::View view(&profile);
    // Declared after the view and the profile it is given, so it is destroyed before both.
    LoadTlsInfo tls(view.item(), &profile);

    // The first load also moves the page into its site's renderer; the facts of
    // the second load are checked.
    QVERIFY(view.load(QUrl(server.url("/")), 60000));
    // The registry learns which session is the view's from the loaded page.
    auto *registry = DevToolsSessionRegistry::instance();
    // The result of the wait is not used; the check below decides, and it also holds when the
    // session was known before the wait began.
    SignalWait::until(registry, &DevToolsSessionRegistry::viewSessionKnown,
                      [&] { return !registry->sessionForView(view.item()).isEmpty(); }, 20000);
    QVERIFY(!registry->sessionForView(view.item()).isEmpty());
    QSignalSpy changed(&tls, &LoadTlsInfo::tlsInfoChanged);
    QVERIFY(view.load(QUrl(server.url("/?again")), 60000));
    // wait() counts only signals that arrive after it is called. If the change came while load()
    // was still running, it times out and the spy's own record decides.
    QVERIFY(changed.wait(20000) || !changed.isEmpty());
    const QVariantMap info = tls.tlsInfo();

    QCOMPARE(info.value("url").toString(), server.url("/?again"));
    QCOMPARE(info.value("remoteEndpoint").toString(),
             QStringLiteral("127.0.0.1:%1").arg(server.port()));
    const QVariantList chain = info.value("verifiedChainDer").toList();
    // The chain is the server's certificate alone, byte for byte in DER.
    QCOMPARE(chain.size(), 1);
    QCOMPARE(chain.first().toByteArray(), server.certificate().toDer());
    // value(0) on an empty list gives an invalid QVariant, so a missing hash fails the comparison
    // and does not index out of range.
    QCOMPARE(info.value("publicKeyHashesSha256").toList().value(0).toByteArray(),
             server.certificate().publicKeySha256());
    // The same hash in its text form: the prefix "sha256/" followed by the Base64 of the raw
    // digest.
    QCOMPARE(info.value("publicKeyHashes").toStringList().value(0),
             "sha256/" + QString::fromLatin1(server.certificate().publicKeySha256().toBase64()));
    // The chain as received is left empty and the gap is stated under "fidelity", so a reader of
    // the map can tell unavailable from none sent.
    QVERIFY(info.value("receivedChainDer").toList().isEmpty());
    QVERIFY(info.value("fidelity").toStringList().contains(
        engineFidelityText(EngineFidelity::SecondCertificateChainUnavailable)));
    QCOMPARE(info.value("tlsVersion").toString(), QString("TLS 1.3"));
    QCOMPARE(info.value("tlsVersionId").toInt(), 0x0304);
    // Which TLS 1.3 suite is negotiated depends on both ends, so any of these three passes; all of
    // them are AEAD, as the next check expects.
    QVERIFY(QList<int>({0x1301, 0x1302, 0x1303}).contains(info.value("cipherSuiteId").toInt()));
    QVERIFY(info.value("aead").toBool());
    QVERIFY(!info.value("keyExchangeGroup").toString().isEmpty());
    // Accepted only by the test switch: the engine still flags the certificate.
    QVERIFY(info.value("certificateHasError").toBool());
}

ENGINE_TEST_MAIN(tst_LoadTlsInfo)
#include "tst_loadtlsinfo.moc"
