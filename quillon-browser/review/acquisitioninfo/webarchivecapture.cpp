/*
 * Makes a capture from an archive's raw timestamp and address, refusing it when either cannot be
 * read.
 */
#include "webarchivecapture.h"

#include "archivejson.h"
#include "searchurl.h"

#include <QUrl>

std::optional<WebArchiveCapture> WebArchiveCapture::fromArchive(WebArchiveProvider provider,
                                                                const QString &timestamp,
                                                                const QString &original)
{
    const QDateTime time = parseArchiveTimestamp(timestamp);
    if (!time.isValid())
        return std::nullopt;
    const QUrl page = normalizeSearchUrl(original);
    if (page.isEmpty())
        return std::nullopt;
    WebArchiveCapture capture;
    capture.provider = provider;
    capture.captureTime = time;
    capture.captureTimestampUtc = time.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
    capture.originalUrl = page.toString(QUrl::FullyEncoded);
    // The archive's own digits go into the replay address, not the formatted time: 20200305101500
    // stays as it is here, while captureTimestampUtc shows 2020-03-05T10:15:00Z.
    capture.replayUrl = webArchiveReplayPrefix(provider) + timestamp + QLatin1Char('/')
                        + capture.originalUrl;
    return capture;
}
