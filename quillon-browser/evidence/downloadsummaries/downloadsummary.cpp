/*
 * Records a download's original name and time stamp in the JSON summary beside it. The summary's
 * name, the stem and the original name are checked first; then the document is read, changed in
 * memory and written back whole. Every check comes before the write, so a refusal leaves the file
 * untouched. After the commit the shared cache entry is dropped, so that the next display-name
 * lookup parses the new facts.
 */
#include "evidence/downloadsummaries/downloadsummary.h"

#include "evidence/downloadsummaries/downloadsummarycache.h"
#include "evidence/downloadsummaries/timestampstem.h"

#include "foundation/checkedsavefile.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>

namespace {

const QString SummarySuffix = QStringLiteral("-summary.json");
const QString FileInformation = QStringLiteral("File information");

// Returns false so that a caller can report and leave in one statement.
bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// The payload's file name, or empty when the facts do not belong to it.
QString checkedPayloadName(const QString &summaryPath, const QString &originalFileName,
                           const QString &downloadTimestamp, QString *error)
{
    const QString summaryName = QFileInfo(summaryPath).fileName();
    if (!summaryName.endsWith(SummarySuffix)) {
        fail(error, QStringLiteral("Not a download summary: %1").arg(summaryPath));
        return {};
    }
    const QString payloadName = summaryName.chopped(SummarySuffix.size());
    // Both tests are needed: timestampStemOf gives an empty string for a name without a stem,
    // which would equal an empty downloadTimestamp.
    if (!isTimestampStem(downloadTimestamp) || timestampStemOf(payloadName) != downloadTimestamp) {
        fail(error, QStringLiteral("Download timestamp does not match summary payload: %1")
                        .arg(summaryPath));
        return {};
    }
    // An empty name would be useless later, since the display-name lookup ignores a summary
    // without one.
    if (originalFileName.isEmpty()) {
        fail(error, QStringLiteral("Original download filename is empty: %1").arg(summaryPath));
        return {};
    }
    return payloadName;
}

bool readSummary(const QString &summaryPath, QJsonObject *document, QString *error)
{
    QFile file(summaryPath);
    if (!file.open(QIODevice::ReadOnly))
        return fail(error, QStringLiteral("Cannot read download summary %1: %2")
                               .arg(summaryPath, file.errorString()));
    const QByteArray content = file.readAll();
    // readAll returns whatever it got before a read error, so the error state is asked before the
    // content is judged as JSON.
    if (file.error() != QFileDevice::NoError)
        return fail(error, QStringLiteral("Cannot read download summary %1: %2")
                               .arg(summaryPath, file.errorString()));
    QJsonParseError parseError;
    const QJsonDocument parsed = QJsonDocument::fromJson(content, &parseError);
    // A document that failed to parse is null, so isObject also turns away malformed text.
    if (!parsed.isObject() || !parsed.object().value(FileInformation).isObject())
        return fail(error, QStringLiteral("Invalid File information in download summary %1: %2")
                               .arg(summaryPath, parseError.errorString()));
    *document = parsed.object();
    return true;
}

// Replaces the summary only by a complete new one.
bool writeSummary(const QString &summaryPath, const QJsonObject &document, QString *error)
{
    CheckedSaveFile file(summaryPath);
    // Without the fallback, a folder that allows no temporary file makes open fail instead of
    // having the summary overwritten in place.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return fail(error, QStringLiteral("Cannot update download summary %1: %2")
                               .arg(summaryPath, file.errorString()));
    const QByteArray content = QJsonDocument(document).toJson(QJsonDocument::Indented);
    // The order matters: a short write ends the condition before commit can put incomplete content
    // in place.
    if (file.write(content) != content.size() || !file.commit())
        return fail(error, QStringLiteral("Cannot save download summary %1: %2")
                               .arg(summaryPath, file.errorString()));
    return true;
}

void forgetCachedSummary(const QString &summaryPath)
{
    // The mutex is not recursive, so this must not be called by code that already holds it.
    QMutexLocker locker(&downloadSummaryCacheMutex());
    downloadSummaryCache().remove(downloadSummaryCacheKey(summaryPath));
}

} // namespace

bool updateDownloadSummary(const QString &summaryPath, const QString &originalFileName,
                           const QString &downloadTimestamp, QString *error, bool secureArchive)
{
    if (error)
        error->clear();
    const QString payloadName = checkedPayloadName(summaryPath, originalFileName, downloadTimestamp,
                                                   error);
    if (payloadName.isEmpty())
        return false;
    QJsonObject document;
    if (!readSummary(summaryPath, &document, error))
        return false;
    // This is a copy; the changes below reach the document only when it is inserted again under
    // the same key.
    QJsonObject information = document.value(FileInformation).toObject();
    // The summary's own record must agree with its file name, so the facts of one download cannot
    // end up in the summary of another.
    if (information.value(QStringLiteral("File Name")).toString() != payloadName)
        return fail(error, QStringLiteral("File Name does not match download summary payload: %1")
                               .arg(summaryPath));
    // insert replaces a value already present, so repeating the update with the same arguments
    // gives the same facts.
    information.insert(QStringLiteral("Original File Name"), originalFileName);
    information.insert(QStringLiteral("Download Timestamp"), downloadTimestamp);
    if (secureArchive) {
        // Only the text after the last dot counts, in either case: a payload ending in ".7Z"
        // passes, one ending in ".7z.zip" does not.
        if (QFileInfo(payloadName).suffix().compare(QLatin1String("7z"), Qt::CaseInsensitive) != 0)
            return fail(error, QStringLiteral("Secure download payload must be a 7z archive"));
        information.insert(QStringLiteral("Secure Archive Name"), payloadName);
    }
    document.insert(FileInformation, information);
    if (!writeSummary(summaryPath, document, error))
        return false;
    // Dropped after the commit, because a lookup between an earlier removal and the commit would
    // cache the old facts again.
    forgetCachedSummary(summaryPath);
    return true;
}
