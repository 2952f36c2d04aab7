#pragma once

#include "review/acquisitioninfo/webarchivecapture.h"

#include <QList>
#include <QStringList>

// Captures as one line each, "time|original|replay|status|mime|digest", so that
// a table states a whole page's captures in response order.
inline QStringList webArchiveCaptureTexts(const QList<WebArchiveCapture> &captures)
{
    QStringList lines;
    for (const WebArchiveCapture &capture : captures) {
        lines << QStringList{capture.captureTimestampUtc, capture.originalUrl, capture.replayUrl,
                             capture.statusCode,          capture.mimeType,    capture.digest}
                     .join(QLatin1Char('|'));
    }
    return lines;
}
