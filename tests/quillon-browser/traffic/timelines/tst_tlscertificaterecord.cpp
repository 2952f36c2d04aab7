#include "traffic/timelines/tlscertificaterecord.h"

#include "opensslcertificates.h"
#include "testfiles.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPoint>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <memory>

using namespace TlsCertificateRecord;

// The evidence record's conversions, checked against certificates that the openssl program
// made and against what it reports of them.
class tst_TlsCertificateRecord : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void utcIsoMillis_data();
    void utcIsoMillis();
    void variantToJson_data();
    void variantToJson();
    void certificateAgreesWithOpenSsl();
    void alternativeNamesInCertificateOrder();
    void publicKey();
    void extensions();
    void displayName_data();
    void displayName();
    void distinguishedNameInAttributeOrder();
    void chainDigestFraming_data();
    void chainDigestFraming();
    void chainJsonPositions();
    void observationMembers();
    void unavailableMembersAreNull_data();
    void unavailableMembersAreNull();
    void statementOfFidelity();

private:
    QSslCertificate make(const OpenSslCertificates::Request &request);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<OpenSslCertificates> m_openssl;
    OpenSslCertificates::Chain m_chain;
    QSslCertificate m_leaf; // the rich one: SANs, names with several values, a serial with letters
};

Q_DECLARE_METATYPE(QList<QSslCertificate>)

namespace {

const QString LeafSerial = QStringLiteral("7A1B2C3D4E5F");

TlsCertificateObservation observationWith(const QList<QSslCertificate> &chain)
{
    TlsCertificateObservation o;
    o.profileId = QStringLiteral("main");
    o.url = QUrl(QStringLiteral("https://Example.test/a%20b?q=1"));
    o.terminalStatus = QStringLiteral("SUCCEEDED");
    o.verifiedChain = chain;
    o.sourceTlsInfoSchemaVersion = 3;
    o.certificateStatus = 0x80000000u;
    o.tlsProtocol = QStringLiteral("TLS 1.3");
    o.cipherSuite = 4865;
    o.aead = true;
    o.tls13 = true;
    o.keyExchangeGroup = QStringLiteral("X25519");
    o.navigationId = Q_INT64_C(9007199254740993);
    o.netErrorCode = -3;
    o.committed = true;
    o.remoteEndpoint = QStringLiteral("127.0.0.1:443");
    o.publicKeyHashes = {QStringLiteral("sha256/AAAA"), QStringLiteral("sha256/BBBB")};
    o.publicKeyHashesSha256 = {QByteArray("\x01\xff", 2)};
    o.tlsVersionId = 772;
    o.ctPolicyCompliance = 2;
    return o;
}

Classification classificationFor(const TlsCertificateObservation &o)
{
    Classification c;
    c.profileId = QStringLiteral("main");
    c.eventType = QStringLiteral("CHANGED");
    c.host = QStringLiteral("example.test");
    c.port = 443;
    c.leafSha256 = leafSha256(o.verifiedChain.value(0));
    c.verifiedChainSha256 = chainSha256(o.verifiedChain);
    c.previousLeafSha256 = QStringLiteral("11");
    c.previousChainSha256 = QStringLiteral("22");
    return c;
}

QString colonFreeLower(const QString &text)
{
    return QString(text).remove(QLatin1Char(':')).toLower();
}

} // namespace

QSslCertificate tst_TlsCertificateRecord::make(const OpenSslCertificates::Request &request)
{
    const QSslCertificate certificate = m_openssl->issue(request);
    if (certificate.isNull())
        qFatal("%s", qPrintable(m_openssl->lastError()));
    return certificate;
}

void tst_TlsCertificateRecord::initTestCase()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_openssl = std::make_unique<OpenSslCertificates>(m_dir->path());
    m_chain = m_openssl->chain(QStringLiteral("record"), QStringLiteral("chain.example.test"));
    QVERIFY2(!m_chain.leaf.isNull(), qPrintable(m_openssl->lastError()));
    m_leaf = make({QStringLiteral("rich"),
                   QStringLiteral("/C=DE/O=Example Org/OU=Unit A/OU=Unit B/CN=rich.example.test"),
                   QStringLiteral("record-intermediate"), LeafSerial,
                   {QStringLiteral("subjectAltName=DNS:b.example.test,DNS:a.example.test,"
                                   "email:ops@example.test,IP:192.0.2.7,DNS:c.example.test"),
                    QStringLiteral("basicConstraints=critical,CA:FALSE")}});
}

void tst_TlsCertificateRecord::utcIsoMillis_data()
{
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QString>("text");
    QTest::newRow("utc") << QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89), Qt::UTC)
                         << QStringLiteral("2026-03-04T05:06:07.089Z");
    QTest::newRow("offset is converted")
        << QDateTime(QDate(2026, 3, 4), QTime(1, 0), QTimeZone(3600))
        << QStringLiteral("2026-03-04T00:00:00.000Z");
    QTest::newRow("invalid") << QDateTime() << QString();
}

void tst_TlsCertificateRecord::utcIsoMillis()
{
    QFETCH(QDateTime, time);
    QFETCH(QString, text);
    QCOMPARE(TlsCertificateRecord::utcIsoMillis(time), text);
}

void tst_TlsCertificateRecord::variantToJson_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QByteArray>("json"); // the value wrapped as [value], compact
    QTest::newRow("invalid") << QVariant() << QByteArray("[null]");
    QTest::newRow("null pointer") << QVariant::fromValue(nullptr) << QByteArray("[null]");
    QTest::newRow("bool") << QVariant(true) << QByteArray("[true]");
    QTest::newRow("int") << QVariant(-7) << QByteArray("[-7]");
    QTest::newRow("uint") << QVariant(4000000000u) << QByteArray("[4000000000]");
    QTest::newRow("qint64") << QVariant(Q_INT64_C(-9007199254740993))
                            << QByteArray("[-9007199254740993]");
    QTest::newRow("quint64 beyond qint64")
        << QVariant(Q_UINT64_C(18446744073709551615)) << QByteArray("[18446744073709552000]");
    QTest::newRow("short") << QVariant::fromValue(short(-12)) << QByteArray("[-12]");
    QTest::newRow("char") << QVariant::fromValue(char('A')) << QByteArray("[65]");
    QTest::newRow("ushort") << QVariant::fromValue(ushort(65535)) << QByteArray("[65535]");
    QTest::newRow("uchar") << QVariant::fromValue(uchar(200)) << QByteArray("[200]");
    QTest::newRow("double") << QVariant(1.5) << QByteArray("[1.5]");
    QTest::newRow("float") << QVariant(0.25f) << QByteArray("[0.25]");
    QTest::newRow("string") << QVariant(QStringLiteral("t\u00e9xt")) << QByteArray("[\"t\xc3\xa9xt\"]");
    QTest::newRow("empty string") << QVariant(QString()) << QByteArray("[\"\"]");
    QTest::newRow("string list") << QVariant(QStringList{QStringLiteral("b"), QStringLiteral("a")})
                                 << QByteArray("[[\"b\",\"a\"]]");
    QTest::newRow("byte array") << QVariant(QByteArray("\x00\x01\xfe", 3))
                                << QByteArray("[{\"base64\":\"AAH+\",\"type\":\"byte-array\"}]");
    QTest::newRow("date") << QVariant(QDate(2026, 1, 2)) << QByteArray("[\"2026-01-02\"]");
    QTest::newRow("date time")
        << QVariant(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 6), QTimeZone(-7200)))
        << QByteArray("[\"2026-01-02T05:04:05.006Z\"]");
    QTest::newRow("invalid date time") << QVariant(QDateTime()) << QByteArray("[\"\"]");
    QTest::newRow("url") << QVariant(QUrl(QStringLiteral("https://h.test/a b?x=\u00e9")))
                         << QByteArray("[\"https://h.test/a%20b?x=%C3%A9\"]");
    QTest::newRow("nested list")
        << QVariant(QVariantList{1, QVariantList{QByteArray("A")}, QVariant()})
        << QByteArray("[[1,[{\"base64\":\"QQ==\",\"type\":\"byte-array\"}],null]]");
    QTest::newRow("map") << QVariant(QVariantMap{{QStringLiteral("z"), 1},
                                                 {QStringLiteral("a"),
                                                  QVariantMap{{QStringLiteral("k"), true}}}})
                         << QByteArray("[{\"a\":{\"k\":true},\"z\":1}]");
    QTest::newRow("hash") << QVariant(QVariantHash{{QStringLiteral("b"), 2},
                                                   {QStringLiteral("B"), QStringLiteral("x")}})
                          << QByteArray("[{\"B\":\"x\",\"b\":2}]");
    QTest::newRow("long is another type") << QVariant::fromValue(long(5))
                                          << QByteArray("[{\"text\":\"5\",\"type\":\"long\"}]");
    QTest::newRow("other type") << QVariant(QPoint(1, 2))
                                << QByteArray("[{\"text\":\"\",\"type\":\"QPoint\"}]");
}

void tst_TlsCertificateRecord::variantToJson()
{
    QFETCH(QVariant, value);
    QFETCH(QByteArray, json);
    const QJsonArray wrapped{TlsCertificateRecord::variantToJson(value)};
    QCOMPARE(QJsonDocument(wrapped).toJson(QJsonDocument::Compact), json);
}

void tst_TlsCertificateRecord::certificateAgreesWithOpenSsl()
{
    const QJsonObject json = certificateJson(m_leaf, 4);
    const QString name = QStringLiteral("rich");
    QCOMPARE(json.value("chainIndex").toInt(-1), 4);
    QCOMPARE(json.value("sha256").toString(),
             colonFreeLower(m_openssl->x509Field(name, {"-fingerprint", "-sha256"})));
    QCOMPARE(json.value("sha1").toString(),
             colonFreeLower(m_openssl->x509Field(name, {"-fingerprint", "-sha1"})));
    QCOMPARE(json.value("serialHex").toString(), LeafSerial.toLower());
    QCOMPARE(json.value("serialHex").toString(),
             m_openssl->x509Field(name, {"-serial"}).toLower());
    QCOMPARE(json.value("version").toString(), QStringLiteral("3"));
    const QString start = m_openssl->x509Field(name, {"-startdate"});
    const QString end = m_openssl->x509Field(name, {"-enddate"});
    QCOMPARE(json.value("effectiveUtc").toString(),
             QString(start).replace(QLatin1Char(' '), QLatin1Char('T')).replace("Z", ".000Z"));
    QCOMPARE(json.value("expiryUtc").toString(),
             QString(end).replace(QLatin1Char(' '), QLatin1Char('T')).replace("Z", ".000Z"));
    const QByteArray der = QByteArray::fromBase64(json.value("derBase64").toString().toLatin1());
    QCOMPARE(QSslCertificate(der, QSsl::Der), m_leaf);
    QCOMPARE(QSslCertificate(json.value("pem").toString().toLatin1(), QSsl::Pem), m_leaf);
    QCOMPARE(json.value("subjectDisplayName").toString(), QStringLiteral("rich.example.test"));
    QCOMPARE(json.value("issuerDisplayName").toString(), QStringLiteral("record Intermediate CA"));
    QCOMPARE(json.value("isSelfSigned").toBool(true), false);
    QCOMPARE(json.value("isBlacklisted").toBool(true), false);
    QCOMPARE(certificateJson(m_chain.root, 0).value("isSelfSigned").toBool(), true);
}

void tst_TlsCertificateRecord::alternativeNamesInCertificateOrder()
{
    const QJsonObject names = certificateJson(m_leaf, 0).value("alternativeNames").toObject();
    QCOMPARE(names.keys(), (QStringList{"dns", "email", "ip"}));
    QCOMPARE(names.value("dns").toArray(),
             QJsonArray({"b.example.test", "a.example.test", "c.example.test"}));
    QCOMPARE(names.value("email").toArray(), QJsonArray({"ops@example.test"}));
    QCOMPARE(names.value("ip").toArray(), QJsonArray({"192.0.2.7"}));
    // The three members are there even when the certificate has no such names.
    const QJsonObject none = certificateJson(m_chain.root, 0).value("alternativeNames").toObject();
    QCOMPARE(none, (QJsonObject{{"dns", QJsonArray()}, {"email", QJsonArray()},
                                {"ip", QJsonArray()}}));
}

void tst_TlsCertificateRecord::publicKey()
{
    const QJsonObject key = certificateJson(m_leaf, 0).value("publicKey").toObject();
    QCOMPARE(key.value("algorithm").toString(), QStringLiteral("EC"));
    QCOMPARE(key.value("length").toInt(), 256);
    QCOMPARE(key.value("type").toString(), QStringLiteral("PUBLIC"));
    const QByteArray der = m_openssl->publicKeyDer(QStringLiteral("rich"));
    QVERIFY(!der.isEmpty());
    QCOMPARE(key.value("derBase64").toString(), QString::fromLatin1(der.toBase64()));
    QVERIFY(key.value("pem").toString().startsWith("-----BEGIN PUBLIC KEY-----"));
}

void tst_TlsCertificateRecord::extensions()
{
    const QJsonArray extensions = certificateJson(m_leaf, 0).value("extensions").toArray();
    QJsonObject basicConstraints;
    QStringList oids;
    for (const QJsonValue &extension : extensions) {
        oids << extension["oid"].toString();
        if (extension["oid"].toString() == QLatin1String("2.5.29.19"))
            basicConstraints = extension.toObject();
    }
    // The certificate's order: as written into the extension file, after the key identifiers
    // openssl adds of its own accord.
    QVERIFY2(oids.indexOf("2.5.29.17") < oids.indexOf("2.5.29.19"), qPrintable(oids.join(' ')));
    QCOMPARE(basicConstraints.value("name").toString(), QStringLiteral("basicConstraints"));
    QCOMPARE(basicConstraints.value("critical").toBool(), true);
    QCOMPARE(basicConstraints.value("supported").toBool(), true);
    QCOMPARE(basicConstraints.value("value").toObject().value("ca").toBool(true), false);
}

void tst_TlsCertificateRecord::displayName_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("displayName");
    QTest::newRow("common name first") << "/O=Org/OU=Unit/CN=host.test" << "host.test";
    QTest::newRow("organisation without common name") << "/C=DE/O=First/O=Second/OU=Unit"
                                                      << "First, Second";
    QTest::newRow("unit alone") << "/C=DE/OU=Unit A/OU=Unit B" << "Unit A, Unit B";
    QTest::newRow("no common name, organisation or unit") << "/C=DE/L=Berlin" << "";
}

void tst_TlsCertificateRecord::displayName()
{
    QFETCH(QString, subject);
    QFETCH(QString, displayName);
    static int made = 0;
    const QSslCertificate certificate =
        make({QStringLiteral("display%1").arg(++made), subject, QString(), QStringLiteral("0A"),
              {QStringLiteral("basicConstraints=CA:FALSE")}});
    QCOMPARE(certificateDisplayName(certificate, Name::Subject), displayName);
    // Self-signed: the issuer is the subject.
    QCOMPARE(certificateDisplayName(certificate, Name::Issuer), displayName);
    QCOMPARE(certificateJson(certificate, 0).value("subjectDisplayName").toString(), displayName);
}

void tst_TlsCertificateRecord::distinguishedNameInAttributeOrder()
{
    const QJsonObject subject = distinguishedNameJson(m_leaf, Name::Subject);
    QCOMPARE(QJsonDocument(subject).toJson(QJsonDocument::Compact),
             QByteArray("{\"C\":[\"DE\"],\"CN\":[\"rich.example.test\"],\"O\":[\"Example Org\"],"
                        "\"OU\":[\"Unit A\",\"Unit B\"]}"));
    const QJsonObject issuer = distinguishedNameJson(m_leaf, Name::Issuer);
    QCOMPARE(issuer, (QJsonObject{{"CN", QJsonArray{"record Intermediate CA"}},
                                  {"O", QJsonArray{"Test Roots"}}}));
    QCOMPARE(certificateJson(m_leaf, 0).value("subjectAttributes").toObject(), subject);
    QCOMPARE(certificateJson(m_leaf, 0).value("issuerAttributes").toObject(), issuer);
}

void tst_TlsCertificateRecord::chainDigestFraming_data()
{
    QTest::addColumn<QList<QSslCertificate>>("chain");
    QTest::newRow("leaf alone") << QList<QSslCertificate>{m_chain.leaf};
    QTest::newRow("three") << m_chain.leafFirst();
    QTest::newRow("order counts")
        << QList<QSslCertificate>{m_chain.root, m_chain.intermediate, m_chain.leaf};
}

void tst_TlsCertificateRecord::chainDigestFraming()
{
    QFETCH(QList<QSslCertificate>, chain);
    QByteArray framed;
    for (const QSslCertificate &certificate : chain) {
        const QByteArray der = certificate.toDer();
        for (int shift = 56; shift >= 0; shift -= 8)
            framed.append(char((quint64(der.size()) >> shift) & 0xff));
        framed.append(der);
    }
    const QString file = m_dir->filePath(QStringLiteral("framed"));
    QVERIFY(writeFile(file, framed));
    QCOMPARE(chainSha256(chain), sha256sum(file));
    QCOMPARE(leafSha256(chain.first()), QString::fromLatin1(QCryptographicHash::hash(
                                            chain.first().toDer(), QCryptographicHash::Sha256)
                                                                 .toHex()));
    QCOMPARE(chainSha256({}), QString());
}

void tst_TlsCertificateRecord::chainJsonPositions()
{
    const QJsonArray chain = chainJson(m_chain.leafFirst());
    QCOMPARE(chain.size(), 3);
    for (int i = 0; i < chain.size(); ++i) {
        QCOMPARE(chain.at(i)["chainIndex"].toInt(-1), i);
        QCOMPARE(chain.at(i).toObject(), certificateJson(m_chain.leafFirst().at(i), i));
    }
    QCOMPARE(chainJson({}), QJsonArray());
}

void tst_TlsCertificateRecord::observationMembers()
{
    TlsCertificateObservation o = observationWith(m_chain.leafFirst());
    const QJsonObject members = TlsCertificateRecord::observationMembers(o, classificationFor(o));
    for (const char *base : {"schemaVersion", "recordType", "runId", "sequence", "observedAtUtc",
                             "monotonicMilliseconds"})
        QVERIFY2(!members.contains(base), base);
    QCOMPARE(members.value("url").toString(), QStringLiteral("https://example.test/a%20b?q=1"));
    QCOMPARE(members.value("scheme").toString(), QStringLiteral("https"));
    QCOMPARE(members.value("host").toString(), QStringLiteral("example.test"));
    QCOMPARE(members.value("port").toInt(), 443);
    QCOMPARE(members.value("eventType").toString(), QStringLiteral("CHANGED"));
    QCOMPARE(members.value("previousLeafSha256").toString(), QStringLiteral("11"));
    QCOMPARE(members.value("navigationId").toInteger(), Q_INT64_C(9007199254740993));
    QCOMPARE(members.value("receivedChainSha256").toString(), QString());
    QCOMPARE(members.value("receivedChain").toArray(), QJsonArray());
    QCOMPARE(members.value("verifiedChain").toArray(), chainJson(m_chain.leafFirst()));
    QCOMPARE(members.value("publicKeyHashesSha256").toArray(),
             QJsonArray({QJsonObject{{"base64", "Af8="}, {"hex", "01ff"}}}));
    QCOMPARE(members.value("signedCertificateTimestamps").toArray(), QJsonArray());
    const QJsonObject connection = members.value("connection").toObject();
    QCOMPARE(connection.value("certificateStatus").toInteger(), Q_INT64_C(2147483648));
    QCOMPARE(connection.value("tls13").toBool(), true);
    QCOMPARE(connection.value("keyExchangeGroup").toString(), QStringLiteral("X25519"));
    QCOMPARE(connection.value("publicKeyHashes"), members.value("publicKeyHashes"));
    QCOMPARE(connection.value("navigationId"), members.value("navigationId"));
    for (const char *own : {"certificateStatus", "certificateHasError", "tlsProtocol",
                            "cipherSuite", "keyExchange", "cipher", "messageAuthentication",
                            "aead", "tls13", "issuedByKnownRoot", "pkpBypassed",
                            "clientCertificateSent", "encryptedClientHello", "handshakeType",
                            "keyExchangeGroup", "peerSignatureAlgorithm"}) {
        QVERIFY2(connection.contains(own), own);
        QVERIFY2(!members.contains(own), own);
    }
    QCOMPARE(connection.size(), 37);
}

void tst_TlsCertificateRecord::unavailableMembersAreNull_data()
{
    QTest::addColumn<QStringList>("unavailable");
    QTest::addColumn<QStringList>("nullAtTop");
    QTest::addColumn<QStringList>("nullInConnection");
    QTest::newRow("received chain and its digest")
        << QStringList{"receivedChain"} << QStringList{"receivedChain", "receivedChainSha256"}
        << QStringList();
    QTest::newRow("a connection-only fact")
        << QStringList{"certificateStatus"} << QStringList() << QStringList{"certificateStatus"};
    QTest::newRow("a fact in both places")
        << QStringList{"ocspResponseStatus", "signedCertificateTimestamps"}
        << QStringList{"ocspResponseStatus", "signedCertificateTimestamps"}
        << QStringList{"ocspResponseStatus", "signedCertificateTimestamps"};
    QTest::newRow("a name the record does not have") << QStringList{"receivedChainDer"}
                                                     << QStringList() << QStringList();
}

void tst_TlsCertificateRecord::unavailableMembersAreNull()
{
    QFETCH(QStringList, unavailable);
    QFETCH(QStringList, nullAtTop);
    QFETCH(QStringList, nullInConnection);
    TlsCertificateObservation o = observationWith(m_chain.leafFirst());
    o.receivedChain = {m_chain.leaf};
    o.unavailableMembers = unavailable;
    Classification c = classificationFor(o);
    c.receivedChainSha256 = chainSha256(o.receivedChain);
    const QJsonObject members = TlsCertificateRecord::observationMembers(o, c);
    const QJsonObject connection = members.value("connection").toObject();
    TlsCertificateObservation complete = o;
    complete.unavailableMembers.clear();
    const QJsonObject full = TlsCertificateRecord::observationMembers(complete, c);
    for (auto it = full.constBegin(); it != full.constEnd(); ++it) {
        if (it.key() == QLatin1String("connection") || it.key() == QLatin1String("unavailableMembers"))
            continue;
        QVERIFY2(members.contains(it.key()), qPrintable(it.key()));
        const QJsonValue expected = nullAtTop.contains(it.key()) ? QJsonValue() : it.value();
        QVERIFY2(members.value(it.key()) == expected, qPrintable(it.key()));
    }
    const QJsonObject fullConnection = full.value("connection").toObject();
    for (auto it = fullConnection.constBegin(); it != fullConnection.constEnd(); ++it) {
        const QJsonValue expected = nullInConnection.contains(it.key()) ? QJsonValue() : it.value();
        QVERIFY2(connection.value(it.key()) == expected, qPrintable(it.key()));
        QVERIFY2(connection.contains(it.key()), qPrintable(it.key()));
    }
}

void tst_TlsCertificateRecord::statementOfFidelity()
{
    TlsCertificateObservation o = observationWith({m_chain.leaf});
    o.unavailableMembers = {"receivedChain", "certificateStatus", "receivedChain"};
    o.derivedMembers = {"tls13", "aead", "tls13", "cipherSuite"};
    o.factSource = QStringLiteral("engine bridge TLS map");
    const QJsonObject members = TlsCertificateRecord::observationMembers(o, classificationFor(o));
    QCOMPARE(members.value("unavailableMembers").toArray(),
             QJsonArray({"certificateStatus", "receivedChain"}));
    QCOMPARE(members.value("derivedMembers").toArray(), QJsonArray({"aead", "cipherSuite", "tls13"}));
    QCOMPARE(members.value("factSource").toString(), QStringLiteral("engine bridge TLS map"));
    const QJsonObject plain = TlsCertificateRecord::observationMembers(observationWith({m_chain.leaf}),
                                                                       classificationFor(o));
    QCOMPARE(plain.value("unavailableMembers").toArray(), QJsonArray());
    QCOMPARE(plain.value("derivedMembers").toArray(), QJsonArray());
    QCOMPARE(plain.value("factSource").toString("absent"), QString());
}

QTEST_GUILESS_MAIN(tst_TlsCertificateRecord)

#include "tst_tlscertificaterecord.moc"
