#pragma once

#include "webarchiveprovider.h"

#include <QDateTime>
#include <QString>

#include <optional>

// One capture of a page held by an archive.
struct WebArchiveCapture
{
    WebArchiveProvider provider = WebArchiveProvider::Wayback;
    QDateTime captureTime;
    QString captureTimestampUtc;
    QString replayUrl;
    QString originalUrl;
    QString statusCode;
    QString mimeType;
    QString digest;

    // The capture an archive answer names by its 14-digit timestamp and the
    // page's address; none when either is unusable. Status, type and digest
    // are left to the caller.
    static std::optional<WebArchiveCapture> fromArchive(WebArchiveProvider provider,
                                                        const QString &timestamp,
                                                        const QString &original);
};
