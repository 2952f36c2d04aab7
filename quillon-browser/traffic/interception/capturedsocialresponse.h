#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// A complete social API response kept for the social metadata reader: only
// where its body lies in the body store and what it must hash to.
struct CapturedSocialResponse
{
    QString captureId;
    bool direction = true; // always a response
    qint64 redirectIndex = 0;
    qint64 attempt = 0;
    QUrl url;
    qint64 capturedSize = 0;
    QByteArray sha256; // hex text as the body store reported it
    qint64 capturedAtMs = 0;
};
