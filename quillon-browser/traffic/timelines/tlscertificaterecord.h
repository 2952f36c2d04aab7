#pragma once

#include "traffic/timelines/tlscertificateobservation.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QVariant>

// The evidence record of one TLS certificate observation and the conversions that
// produce its members. Pure functions of their arguments (utcIsoMillis aside), any
// thread. Everything about a certificate is taken from its own DER, never from the
// engine's texts.
namespace TlsCertificateRecord {

enum class Name { Subject, Issuer };

// ISO 8601 UTC with milliseconds ("...Z"); "" for an invalid time.
QString utcIsoMillis(const QDateTime &time);
QJsonValue variantToJson(const QVariant &value);
// The first of common name, organisation and unit that has values, joined with ", ".
QString certificateDisplayName(const QSslCertificate &certificate, Name name);
QJsonObject distinguishedNameJson(const QSslCertificate &certificate, Name name);
QJsonObject certificateJson(const QSslCertificate &certificate, int chainIndex);
QJsonArray chainJson(const QList<QSslCertificate> &chain);
// "" for an empty chain; else SHA-256 over (8-byte big-endian DER length, DER) per
// certificate, lower-case hex.
QString chainSha256(const QList<QSslCertificate> &chain);
QString leafSha256(const QSslCertificate &leaf);

// What the recorder decided about an observation before building its record.
struct Classification
{
    QString profileId; // trimmed, lower case
    QString eventType; // "FIRST_OBSERVED", "REOBSERVED" or "CHANGED"
    QString host;
    int port = 0;
    QString leafSha256;
    QString verifiedChainSha256;
    QString receivedChainSha256;
    QString previousLeafSha256;
    QString previousChainSha256;
};

// The observation members of the record (everything but the six base members): the
// connection object, both chains, and the statement of what the engine did not supply
// (members listed as unavailable are JSON null), what was derived and the source.
QJsonObject observationMembers(const TlsCertificateObservation &observation,
                               const Classification &classification);

} // namespace TlsCertificateRecord
