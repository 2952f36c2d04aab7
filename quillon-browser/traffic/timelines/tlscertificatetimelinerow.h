#pragma once

#include <QString>

// One live row of the certificate panel, in role order.
struct TlsCertificateTimelineRow
{
    quint64 sequence = 0;
    QString eventType;
    QString profileId;
    QString observedAtUtc;
    QString url;
    QString host;
    int port = 0;
    QString tlsProtocol;
    QString leafSubject;
    QString leafIssuer;
    QString leafSha256;
    QString validFromUtc;
    QString validToUtc;
    int chainLength = 0;
    quint32 certificateStatus = 0;
    bool certificateHasError = false;
    QString evidenceRecordJson;
};
