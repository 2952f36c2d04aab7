#include "timelines/tlscertificaterecord.h"

namespace TlsCertificateRecord {

QString utcIsoMillis(const QDateTime &)
{
    return {};
}

QJsonValue variantToJson(const QVariant &)
{
    return {};
}

QString certificateDisplayName(const QSslCertificate &, Name)
{
    return {};
}

QJsonObject distinguishedNameJson(const QSslCertificate &, Name)
{
    return {};
}

QJsonObject certificateJson(const QSslCertificate &, int)
{
    return {};
}

QJsonArray chainJson(const QList<QSslCertificate> &)
{
    return {};
}

QString chainSha256(const QList<QSslCertificate> &)
{
    return {};
}

QString leafSha256(const QSslCertificate &)
{
    return {};
}

QJsonObject observationMembers(const TlsCertificateObservation &, const Classification &)
{
    return {};
}

} // namespace TlsCertificateRecord
