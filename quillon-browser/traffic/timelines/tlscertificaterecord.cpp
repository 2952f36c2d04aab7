/*
 * Turns one TLS observation and its classification into the JSON members of an evidence record,
 * and supplies the digests, names and times that go with them. The facts of the load are written
 * first, the certificates of both chains are then expanded from their own bytes, and only at the
 * end are the members the engine did not give overwritten with null. Loosely typed values, such as
 * the contents of certificate extensions, pass through one converter that calls itself through its
 * map, hash and list helpers until it reaches plain values. Nothing is kept between calls.
 */
#include "traffic/timelines/tlscertificaterecord.h"

#include <QCryptographicHash>
#include <QDate>
#include <QSslCertificateExtension>
#include <QSslKey>
#include <QStringList>
#include <QtEndian>

#include <algorithm>
#include <limits>

namespace TlsCertificateRecord {

namespace {

// The digest is lower-case hex without separators: 64 characters for SHA-256, 40 for SHA-1.
// Digests are compared and stored as text, so keep this one form.
QString hexDigest(const QByteArray &bytes, QCryptographicHash::Algorithm algorithm)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, algorithm).toHex());
}

// Qt keeps the values of one attribute (and of one alternative name kind) in a multi-map,
// which lists them newest first: reversed, they are in the certificate's order.
QStringList inCertificateOrder(QStringList values)
{
    std::reverse(values.begin(), values.end());
    return values;
}

// A template because Qt looks attributes up in two ways: by the SubjectInfo enum, as
// certificateDisplayName does, and by the attribute's name as a QByteArray, as
// distinguishedNameJson does.
template <typename Attribute>
QStringList nameInfo(const QSslCertificate &certificate, Name name, const Attribute &attribute)
{
    return inCertificateOrder(name == Name::Subject ? certificate.subjectInfo(attribute)
                                                    : certificate.issuerInfo(attribute));
}

// Values up to 9223372036854775807 stay exact integers. Above that the signed 64-bit form would
// turn negative, so a double is used, which rounds: 9223372036854775809 becomes
// 9223372036854775808.
QJsonValue unsignedNumber(quint64 value)
{
    if (value <= quint64(std::numeric_limits<qint64>::max()))
        return QJsonValue(qint64(value));
    return QJsonValue(double(value));
}

// Converts the values recursively, so a map nested in a map or list becomes nested JSON with its
// keys unchanged.
QJsonObject mapToJson(const QVariantMap &map)
{
    QJsonObject object;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        object.insert(it.key(), variantToJson(it.value()));
    return object;
}

QJsonObject hashToJson(const QVariantHash &hash)
{
    QStringList keys = hash.keys();
    std::sort(keys.begin(), keys.end());
    QJsonObject object;
    for (const QString &key : qAsConst(keys))
        object.insert(key, variantToJson(hash.value(key)));
    return object;
}

// Element order is kept, and an invalid element becomes null instead of being dropped, so
// positions in the array still match the list.
QJsonArray listToJson(const QVariantList &list)
{
    QJsonArray array;
    for (const QVariant &element : list)
        array.append(variantToJson(element));
    return array;
}

// The last resort for types without a JSON form of their own. The type name is kept beside the
// text because toString() gives an empty string for a type that has no text conversion, and the
// name then still tells what was there.
QJsonValue otherToJson(const QVariant &value)
{
    const char *typeName = value.metaType().name();
    return QJsonObject{
        {QStringLiteral("type"),
         typeName ? QString::fromLatin1(typeName) : QStringLiteral("unknown")},
        {QStringLiteral("text"), value.toString()},
    };
}

// A kind that the certificate has no entries for gives an empty array, so the member is present
// either way.
QJsonArray alternativeNamesOf(const QSslCertificate &certificate,
                              QSsl::AlternativeNameEntryType type)
{
    return QJsonArray::fromStringList(
        inCertificateOrder(certificate.subjectAlternativeNames().values(type)));
}

QString keyAlgorithmName(const QSslKey &key)
{
    // The null test comes first so that an absent key reads UNKNOWN and not as whichever algorithm
    // the null object reports.
    if (key.isNull())
        return QStringLiteral("UNKNOWN");
    switch (key.algorithm()) {
    case QSsl::Opaque:
        return QStringLiteral("OPAQUE");
    case QSsl::Rsa:
        return QStringLiteral("RSA");
    case QSsl::Dsa:
        return QStringLiteral("DSA");
    case QSsl::Ec:
        return QStringLiteral("EC");
    case QSsl::Dh:
        return QStringLiteral("DH");
    }
    // Reached only for a value outside the enumerators above. As the switch has no default label,
    // compilers can warn when an enumerator is not handled.
    return QStringLiteral("UNKNOWN");
}

QString keyTypeName(const QSslKey &key)
{
    if (key.isNull())
        return QStringLiteral("UNKNOWN");
    switch (key.type()) {
    case QSsl::PublicKey:
        return QStringLiteral("PUBLIC");
    case QSsl::PrivateKey:
        return QStringLiteral("PRIVATE");
    }
    return QStringLiteral("UNKNOWN");
}

// The length is in bits. For a null key Qt gives -1, the PEM and DER texts are empty, and
// algorithm and type both read UNKNOWN.
QJsonObject publicKeyJson(const QSslKey &key)
{
    return QJsonObject{
        {QStringLiteral("algorithm"), keyAlgorithmName(key)},
        {QStringLiteral("length"), key.length()},
        {QStringLiteral("type"), keyTypeName(key)},
        {QStringLiteral("pem"), QString::fromLatin1(key.toPem())},
        {QStringLiteral("derBase64"), QString::fromLatin1(key.toDer().toBase64())},
    };
}

// The structure of an extension's value depends on its type, so it goes through variantToJson: a
// map becomes an object, raw bytes become a base64 object.
QJsonArray extensionsJson(const QSslCertificate &certificate)
{
    QJsonArray extensions;
    for (const QSslCertificateExtension &extension : certificate.extensions()) {
        extensions.append(QJsonObject{
            {QStringLiteral("oid"), extension.oid()},
            {QStringLiteral("name"), extension.name()},
            {QStringLiteral("critical"), extension.isCritical()},
            {QStringLiteral("supported"), extension.isSupported()},
            {QStringLiteral("value"), variantToJson(extension.value())},
        });
    }
    return extensions;
}

// Writes the same bytes in both notations, so a reader can match either one: the bytes 0a ff give
// base64 "Cv8=" and hex "0aff".
QJsonArray publicKeyHashesSha256Json(const QList<QByteArray> &hashes)
{
    QJsonArray array;
    for (const QByteArray &hash : hashes) {
        array.append(QJsonObject{
            {QStringLiteral("base64"), QString::fromLatin1(hash.toBase64())},
            {QStringLiteral("hex"), QString::fromLatin1(hash.toHex())},
        });
    }
    return array;
}

// Takes the list by value, so the observation's own list stays as it was. Sorting makes the array
// independent of the order in which names were added: b, a, b gives a, b.
QJsonArray sortedUnique(QStringList names)
{
    names.sort();
    names.removeDuplicates();
    return QJsonArray::fromStringList(names);
}

// The facts that the record carries both at top level and inside connection.
QJsonObject sharedFacts(const TlsCertificateObservation &o)
{
    // The list is wrapped in a QVariant so that its elements, whatever their types, get the common
    // conversion. The isArray test below keeps the member an array in every case.
    const QJsonValue timestamps = variantToJson(QVariant(o.signedCertificateTimestamps));
    return QJsonObject{
        {QStringLiteral("sourceTlsInfoSchemaVersion"), o.sourceTlsInfoSchemaVersion},
        {QStringLiteral("navigationId"), o.navigationId},
        {QStringLiteral("netErrorCode"), o.netErrorCode},
        {QStringLiteral("connectionInfoRaw"), o.connectionInfoRaw},
        {QStringLiteral("connectionStatus"), o.connectionStatus},
        {QStringLiteral("committed"), o.committed},
        {QStringLiteral("errorPage"), o.errorPage},
        {QStringLiteral("responseCached"), o.responseCached},
        {QStringLiteral("fatalCertificateError"), o.fatalCertificateError},
        {QStringLiteral("remoteEndpoint"), o.remoteEndpoint},
        {QStringLiteral("connectionInfo"), o.connectionInfo},
        {QStringLiteral("publicKeyHashes"), QJsonArray::fromStringList(o.publicKeyHashes)},
        {QStringLiteral("publicKeyHashesSha256"), publicKeyHashesSha256Json(o.publicKeyHashesSha256)},
        {QStringLiteral("tlsVersionId"), o.tlsVersionId},
        {QStringLiteral("handshakeTypeRaw"), o.handshakeTypeRaw},
        {QStringLiteral("signedCertificateTimestamps"),
         timestamps.isArray() ? timestamps.toArray() : QJsonArray()},
        {QStringLiteral("ctPolicyCompliance"), o.ctPolicyCompliance},
        {QStringLiteral("ocspResponseStatus"), o.ocspResponseStatus},
        {QStringLiteral("ocspRevocationStatus"), o.ocspRevocationStatus},
        {QStringLiteral("keyExchangeGroupRaw"), o.keyExchangeGroupRaw},
        {QStringLiteral("peerSignatureAlgorithmRaw"), o.peerSignatureAlgorithmRaw},
    };
}

QJsonObject connectionJson(const TlsCertificateObservation &o)
{
    // Starts from the shared facts and adds those that only the connection object carries. The two
    // key sets do not overlap, so the insertions below replace nothing; a new key has to keep them
    // apart.
    QJsonObject connection = sharedFacts(o);
    // The status is a quint32 and is widened to qint64 so that a set top bit stays positive:
    // 0x80000000 is written as 2147483648, not as a negative number.
    const QJsonObject own{
        {QStringLiteral("certificateStatus"), qint64(o.certificateStatus)},
        {QStringLiteral("certificateHasError"), o.certificateHasError},
        {QStringLiteral("tlsProtocol"), o.tlsProtocol},
        {QStringLiteral("cipherSuite"), o.cipherSuite},
        {QStringLiteral("keyExchange"), o.keyExchange},
        {QStringLiteral("cipher"), o.cipher},
        {QStringLiteral("messageAuthentication"), o.messageAuthentication},
        {QStringLiteral("aead"), o.aead},
        {QStringLiteral("tls13"), o.tls13},
        {QStringLiteral("issuedByKnownRoot"), o.issuedByKnownRoot},
        {QStringLiteral("pkpBypassed"), o.pkpBypassed},
        {QStringLiteral("clientCertificateSent"), o.clientCertificateSent},
        {QStringLiteral("encryptedClientHello"), o.encryptedClientHello},
        {QStringLiteral("handshakeType"), o.handshakeType},
        {QStringLiteral("keyExchangeGroup"), o.keyExchangeGroup},
        {QStringLiteral("peerSignatureAlgorithm"), o.peerSignatureAlgorithm},
    };
    for (auto it = own.constBegin(); it != own.constEnd(); ++it)
        connection.insert(it.key(), it.value());
    return connection;
}

// A member the engine did not supply is stated as null wherever the object holds it; an
// absent chain takes its digest with it.
void nullUnavailable(QJsonObject &object, const QStringList &unavailable)
{
    for (const QString &member : unavailable) {
        // The same list is applied to the top level and to the connection object. Without this
        // test, a member that only one of them holds, such as "cipher", would appear as a new null
        // member in the other.
        if (object.contains(member))
            object.insert(member, QJsonValue::Null);
        // "receivedChain" also nulls "receivedChainSha256". The "Chain" ending matters:
        // "publicKeyHashes" plus "Sha256" is a member name too, but a separate fact that must be
        // named in the list itself to become null.
        const QString digest = member + QStringLiteral("Sha256");
        if (member.endsWith(QLatin1String("Chain")) && object.contains(digest))
            object.insert(digest, QJsonValue::Null);
    }
}

} // namespace

QString utcIsoMillis(const QDateTime &time)
{
    // Converts before formatting, so the zone of the input does not show: 12:00 at UTC+02:00 is
    // written as 10:00:00.000Z.
    return time.isValid() ? time.toUTC().toString(Qt::ISODateWithMs) : QString();
}

// Chooses the JSON form by the type the variant holds, without trying to parse text: the string
// "5" stays a string. Containers come back here for each element, so their depth is limited only
// by the data.
QJsonValue variantToJson(const QVariant &value)
{
    // An empty string is not null and keeps its own form, "". Only a variant without a value ends
    // here.
    if (!value.isValid() || value.isNull())
        return QJsonValue::Null;
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
        // The signed types share the 64-bit integer form, which holds each of them without loss.
        return QJsonValue(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return unsignedNumber(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    case QMetaType::QVariantMap:
        return mapToJson(value.toMap());
    case QMetaType::QVariantList:
        return listToJson(value.toList());
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QStringList:
        return QJsonArray::fromStringList(value.toStringList());
    case QMetaType::QByteArray:
        // Raw bytes need not be valid text, so they are written as base64, with a type marker that
        // tells them from an ordinary string.
        return QJsonObject{
            {QStringLiteral("type"), QStringLiteral("byte-array")},
            {QStringLiteral("base64"), QString::fromLatin1(value.toByteArray().toBase64())},
        };
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime:
        return utcIsoMillis(value.toDateTime());
    case QMetaType::QUrl:
        return value.toUrl().toString(QUrl::FullyEncoded);
    case QMetaType::QVariantHash:
        return hashToJson(value.toHash());
    default:
        // Types not listed above come here, QMetaType::Long among them, and give an object with
        // type and text instead of a number.
        return otherToJson(value);
    }
}

QString certificateDisplayName(const QSslCertificate &certificate, Name name)
{
    // The order is the order of preference, and the search stops at the first attribute with
    // values. With no common name and the organisation "Example", the result is "Example" and the
    // unit is not looked at. With none of the three it is empty.
    for (const QSslCertificate::SubjectInfo attribute :
         {QSslCertificate::CommonName, QSslCertificate::Organization,
          QSslCertificate::OrganizationalUnitName}) {
        const QStringList values = nameInfo(certificate, name, attribute);
        if (!values.isEmpty())
            return values.join(QStringLiteral(", "));
    }
    return {};
}

// Each attribute maps to an array because a name may hold it more than once: units A and B give
// "OU": ["A", "B"]. The order between different attributes is not kept.
QJsonObject distinguishedNameJson(const QSslCertificate &certificate, Name name)
{
    QList<QByteArray> attributes = name == Name::Subject ? certificate.subjectInfoAttributes()
                                                         : certificate.issuerInfoAttributes();
    std::sort(attributes.begin(), attributes.end());
    QJsonObject object;
    for (const QByteArray &attribute : qAsConst(attributes)) {
        object.insert(QString::fromLatin1(attribute),
                      QJsonArray::fromStringList(nameInfo(certificate, name, attribute)));
    }
    return object;
}

QJsonObject certificateJson(const QSslCertificate &certificate, int chainIndex)
{
    // Encoded once and used for both digests and the base64 member, so all three describe the same
    // bytes. Qt gives the serial number as hex pairs with colons, and "0A:1B" is stored as "0a1b".
    const QByteArray der = certificate.toDer();
    const QJsonObject alternativeNames{
        {QStringLiteral("dns"), alternativeNamesOf(certificate, QSsl::DnsEntry)},
        {QStringLiteral("email"), alternativeNamesOf(certificate, QSsl::EmailEntry)},
        {QStringLiteral("ip"), alternativeNamesOf(certificate, QSsl::IpAddressEntry)},
    };
    return QJsonObject{
        {QStringLiteral("chainIndex"), chainIndex},
        {QStringLiteral("sha256"), hexDigest(der, QCryptographicHash::Sha256)},
        {QStringLiteral("sha1"), hexDigest(der, QCryptographicHash::Sha1)},
        {QStringLiteral("pem"), QString::fromLatin1(certificate.toPem())},
        {QStringLiteral("derBase64"), QString::fromLatin1(der.toBase64())},
        {QStringLiteral("version"), QString::fromLatin1(certificate.version())},
        {QStringLiteral("serialHex"),
         QString::fromLatin1(certificate.serialNumber()).remove(QLatin1Char(':')).toLower()},
        {QStringLiteral("subjectDisplayName"), certificateDisplayName(certificate, Name::Subject)},
        {QStringLiteral("issuerDisplayName"), certificateDisplayName(certificate, Name::Issuer)},
        {QStringLiteral("effectiveUtc"), utcIsoMillis(certificate.effectiveDate())},
        {QStringLiteral("expiryUtc"), utcIsoMillis(certificate.expiryDate())},
        {QStringLiteral("isBlacklisted"), certificate.isBlacklisted()},
        {QStringLiteral("isSelfSigned"), certificate.isSelfSigned()},
        {QStringLiteral("subjectAttributes"), distinguishedNameJson(certificate, Name::Subject)},
        {QStringLiteral("issuerAttributes"), distinguishedNameJson(certificate, Name::Issuer)},
        {QStringLiteral("alternativeNames"), alternativeNames},
        {QStringLiteral("publicKey"), publicKeyJson(certificate.publicKey())},
        {QStringLiteral("extensions"), extensionsJson(certificate)},
    };
}

// The index is the position in the given list. As chains are leaf first, index 0 is the leaf.
QJsonArray chainJson(const QList<QSslCertificate> &chain)
{
    QJsonArray array;
    for (int i = 0; i < chain.size(); ++i)
        array.append(certificateJson(chain.at(i), i));
    return array;
}

// Order counts: the same certificates in another order give another digest. Stored digests are
// compared with new ones, so a change to the bytes fed in here makes unchanged chains look
// different.
QString chainSha256(const QList<QSslCertificate> &chain)
{
    if (chain.isEmpty())
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QSslCertificate &certificate : chain) {
        const QByteArray der = certificate.toDer();
        // The length marks where each certificate ends. Without it, the contents "AB", "C" and
        // "A", "BC" would feed the same bytes to the hash. The fixed byte order makes the digest
        // equal on all hosts: a size of 1000 is fed as 00 00 00 00 00 00 03 e8.
        const quint64 length = qToBigEndian(quint64(der.size()));
        hash.addData(QByteArrayView(reinterpret_cast<const char *>(&length), sizeof length));
        hash.addData(der);
    }
    return QString::fromLatin1(hash.result().toHex());
}

// Equals the "sha256" member that certificateJson writes for the same certificate. It differs from
// chainSha256 of a chain with that single certificate, which also hashes the length.
QString leafSha256(const QSslCertificate &leaf)
{
    return hexDigest(leaf.toDer(), QCryptographicHash::Sha256);
}

QJsonObject observationMembers(const TlsCertificateObservation &observation,
                               const Classification &classification)
{
    const QStringList &unavailable = observation.unavailableMembers;
    QJsonObject connection = connectionJson(observation);
    // Must come before connection is placed in the members below: the object is copied there by
    // value, so nulls set later would not reach the record.
    nullUnavailable(connection, unavailable);

    QJsonObject members = sharedFacts(observation);
    const QJsonObject own{
        {QStringLiteral("profileId"), classification.profileId},
        {QStringLiteral("eventType"), classification.eventType},
        {QStringLiteral("url"), observation.url.toString(QUrl::FullyEncoded)},
        {QStringLiteral("scheme"), observation.url.scheme().toLower()},
        {QStringLiteral("host"), classification.host},
        {QStringLiteral("port"), classification.port},
        {QStringLiteral("terminalStatus"), observation.terminalStatus},
        {QStringLiteral("leafSha256"), classification.leafSha256},
        {QStringLiteral("verifiedChainSha256"), classification.verifiedChainSha256},
        {QStringLiteral("receivedChainSha256"), classification.receivedChainSha256},
        {QStringLiteral("previousLeafSha256"), classification.previousLeafSha256},
        {QStringLiteral("previousChainSha256"), classification.previousChainSha256},
        {QStringLiteral("connection"), connection},
        {QStringLiteral("verifiedChain"), chainJson(observation.verifiedChain)},
        {QStringLiteral("receivedChain"), chainJson(observation.receivedChain)},
    };
    for (auto it = own.constBegin(); it != own.constEnd(); ++it)
        members.insert(it.key(), it.value());
    // Runs after both sets are merged, so that it covers shared facts, chains and digests alike.
    // The leaf digest does not follow a chain to null; it has to be named itself.
    nullUnavailable(members, unavailable);
    // The three statements about the facts go in after the nulling, so they keep their values
    // whatever names the list holds.
    members.insert(QStringLiteral("unavailableMembers"), sortedUnique(unavailable));
    members.insert(QStringLiteral("derivedMembers"), sortedUnique(observation.derivedMembers));
    members.insert(QStringLiteral("factSource"), observation.factSource);
    return members;
}

} // namespace TlsCertificateRecord
