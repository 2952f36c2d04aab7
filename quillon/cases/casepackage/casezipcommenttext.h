#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// The values a case package's ZIP comment states about what it seals.
struct CaseZipCommentInfo
{
    QString version;
    QString caseId;
    QDateTime creationDate;
    QDateTime closureDate;
    QString payloadName;
    qint64 payloadSize = 0;
    QString payloadSha256;
    qint64 acquisitionCount = -1; // negative: unknown
    qint64 evidenceCount = -1;    // negative: unknown
    QStringList notes;            // optional steps of the closure that were skipped, and why
};

// The eleven "Key: value" lines, then one "Note: " line per note, each ended
// by a line feed, in UTF-8.
QByteArray caseZipCommentText(const CaseZipCommentInfo &info);

// One line's worth of text: backslash, line breaks, tab, control and format
// characters and the Unicode line and paragraph separators become escapes.
QString escapeReadmeValue(const QString &value);

// ISO 8601 in UTC with milliseconds ("2024-03-05T09:07:01.042Z"); "Unknown"
// for an invalid date-time.
QString utcIsoText(const QDateTime &dateTime);
