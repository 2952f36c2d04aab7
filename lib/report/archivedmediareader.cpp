/*
 * Looks up the payload records of an evidence and reads the descriptive fields kept in each
 * payload's JSON summary. Records come from the acquisition's database, or from its in-memory
 * evidence objects when the database is absent or cannot be read. A summary is tried as a loose
 * file first, then as an entry of the evidence zip, extracted to a temporary folder; both routes
 * end in readSummaryMediaInfo, which does the checks. Nothing is kept between calls, and failures
 * come back as empty results.
 */
#include "report/archivedmediareader.h"

#include "archive/bit7zwrapper.h"
#include "database/acquisitiondatabase.h"
#include "database/evidence.h"
#include "database/evidencereadconnection.h"
#include "database/tableevidence.h"
#include "foundation/sqlcolumns.h"
#include "report/summaryjsonreader.h"
#include "session/acquisition.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace {
// Appended to the whole payload name, extension included: "a.mp4" gives "a.mp4-summary.json".
const QString SummarySuffix = QStringLiteral("-summary.json");
const QString FileInformation = QStringLiteral("File information");
}

QList<VideoPayloadRecord> ArchivedMediaReader::readVideoPayloadRecords(
    Acquisition *acquisition, const QString &evidenceId, const QString &type)
{
    // A successful database read is final even with no rows; the in-memory objects are consulted
    // only without a database or after a failed read.
    QList<VideoPayloadRecord> records;
    if (acquisition && acquisition->database
        && readDatabaseRecords(acquisition, evidenceId, type, &records))
        return records;
    return modelRecords(acquisition, evidenceId, type);
}

bool ArchivedMediaReader::readDatabaseRecords(Acquisition *acquisition,
                                              const QString &evidenceId, const QString &type,
                                              QList<VideoPayloadRecord> *records)
{
    // The database object keeps its file path private; its connection names it.
    const QString path =
        QSqlDatabase::database(acquisition->database->connectionName(), false).databaseName();
    EvidenceReadConnection connection(path);
    QString error = connection.error();
    if (connection.isOpen()) {
        QSqlQuery query(connection.database());
        if (queryRecords(&query, evidenceId, type, records))
            return true;
        error = query.lastError().text();
    }
    qWarning() << "Report: cannot read video payload records" << evidenceId << error;
    // Rows read before a failure are dropped, so a false return leaves the list empty.
    records->clear();
    return false;
}

bool ArchivedMediaReader::queryRecords(QSqlQuery *query, const QString &evidenceId,
                                       const QString &type, QList<VideoPayloadRecord> *records)
{
    const TableEvidence table;
    // Only table and column names are placed in the text; the values are bound. NOCASE matches the
    // case-insensitive comparison in modelRecords, and ordering by id keeps the row order stable.
    if (!query->prepare(QStringLiteral("SELECT %1, %2, %3, %4 FROM %5 WHERE %6 = ? "
                                       "COLLATE NOCASE AND %7 = ? COLLATE NOCASE ORDER BY %8")
                            .arg(table.FileName, table.FilePath, table.SHA2_256, table.URL,
                                 table.TableName, table.Evidence_ID, table.Type,
                                 SqlColumns::Id)))
        return false;
    query->addBindValue(evidenceId);
    query->addBindValue(type);
    if (!query->exec())
        return false;
    // The value positions follow the SELECT list and must stay in step with the field order of
    // VideoPayloadRecord.
    while (query->next())
        records->append({query->value(0).toString(), query->value(1).toString(),
                         query->value(2).toString(), query->value(3).toString()});
    // next() returns false both at the end and on an error, so the error is checked to tell a
    // complete list from a cut one.
    return !query->lastError().isValid();
}

QList<VideoPayloadRecord> ArchivedMediaReader::modelRecords(Acquisition *acquisition,
                                                            const QString &evidenceId,
                                                            const QString &type)
{
    QList<VideoPayloadRecord> records;
    if (!acquisition)
        return records;
    // The order here is that of allEvidences, not the database id. Objects that are not Evidence
    // fail the cast and are skipped.
    for (QObject *object : acquisition->allEvidences()) {
        const auto *evidence = qobject_cast<const Evidence *>(object);
        if (evidence && evidence->uid().compare(evidenceId, Qt::CaseInsensitive) == 0
            && evidence->type().compare(type, Qt::CaseInsensitive) == 0)
            records.append({evidence->fileName(), evidence->filePath(), evidence->sha2_256(),
                            evidence->url()});
    }
    return records;
}

QString ArchivedMediaReader::archivedMediaField(const QString &acquisitionFolder,
                                                const QString &evidenceId,
                                                const QString &storedPath,
                                                const QString &fileName, const int &selector)
{
    // The selector is passed down too, so that a loose summary lacking the wanted field does not
    // stop the search before the archive.
    const ArchivedMediaInfo info =
        readArchivedMediaInfo(acquisitionFolder, evidenceId, storedPath, fileName, selector);
    return selector == 1 ? info.videoUrl : info.title;
}

// Turns a stored path into a relative one with forward slashes, or returns an empty string to
// refuse it. For evidence E1, "\Evidences\E1\a.mp4" becomes "Evidences/E1/a.mp4". A colon, a ".."
// component or another prefix is refused, while "a..b.mp4" passes because only whole components
// are compared. The prefix check is case-sensitive.
QString ArchivedMediaReader::acceptedPath(const QString &storedPath, const QString &prefix)
{
    QString path = storedPath;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    if (!path.startsWith(prefix) || path.contains(QLatin1Char(':'))
        || path.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return QString();
    return path;
}

ArchivedMediaInfo ArchivedMediaReader::readArchivedMediaInfo(const QString &acquisitionFolder,
                                                             const QString &evidenceId,
                                                             const QString &storedPath,
                                                             const QString &fileName,
                                                             const std::optional<int> &selector)
{
    const QString prefix = QStringLiteral("Evidences/%1/").arg(evidenceId);
    const QString path = acceptedPath(storedPath, prefix);
    if (path.isEmpty())
        return ArchivedMediaInfo();
    const ArchivedMediaInfo loose = readSummaryMediaInfo(
        QDir(acquisitionFolder).filePath(path + SummarySuffix), acquisitionFolder, fileName);
    // Without a selector any matching loose summary is enough; with one, the requested field must
    // also be filled. Otherwise the archive's answer is returned as it is, not merged with the
    // loose one.
    const bool wantUrl = selector.has_value() && *selector == 1;
    if (loose.found
        && (!selector.has_value() || !(wantUrl ? loose.videoUrl : loose.title).isEmpty()))
        return loose;
    // The entry name is relative to the evidence folder: "Evidences/E1/sub/a.mp4" is looked up as
    // "sub/a.mp4-summary.json".
    return readFromArchive(acquisitionFolder, evidenceId,
                           path.mid(prefix.size()) + SummarySuffix, fileName);
}

ArchivedMediaInfo ArchivedMediaReader::readFromArchive(const QString &acquisitionFolder,
                                                       const QString &evidenceId,
                                                       const QString &entry,
                                                       const QString &fileName)
{
    const QString name = QStringLiteral("Evidences/%1-archive.zip").arg(evidenceId);
    const QString archive = QDir(acquisitionFolder).filePath(name);
    if (!isRegularFileInside(archive, acquisitionFolder))
        return ArchivedMediaInfo();
    // The braces matter: with parentheses this line would declare a function.
    Bit7zWrapper wrapper{QString()};
    std::vector<quint32> indices;
    for (const auto &item : wrapper.getFileList(archive)) {
        if (QString(item.first).replace(QLatin1Char('\\'), QLatin1Char('/')) == entry)
            indices.push_back(item.second);
    }
    // Removed with its contents when the method returns, so the summary must be read before then.
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/sablonet-report-video-XXXXXX"));
    // Exactly one entry must match. None means no summary, and two of the same name would leave it
    // open which one counts. Extraction runs only after both earlier checks pass.
    if (indices.size() != 1 || !folder.isValid()
        || !wrapper.extractFiles(archive, indices, folder.path(), QString(), {})) {
        qWarning() << "Report: cannot read archived video metadata" << evidenceId << archive
                   << entry;
        return ArchivedMediaInfo();
    }
    return readSummaryMediaInfo(QDir(folder.path()).filePath(entry), folder.path(), fileName);
}

// Reads from the file's current position, so the caller has to rewind first. A missing or
// non-string value gives an empty string.
QString ArchivedMediaReader::fileInformationText(QIODevice *file, const QStringList &path,
                                                 const QString &key)
{
    const QJsonValue value = SummaryJsonReader(file).readObjectAt(path).value(key);
    return value.isString() ? value.toString() : QString();
}

ArchivedMediaInfo ArchivedMediaReader::readSummaryMediaInfo(const QString &summaryPath,
                                                            const QString &folder,
                                                            const QString &fileName)
{
    ArchivedMediaInfo info;
    QFile file(summaryPath);
    if (!isRegularFileInside(summaryPath, folder) || !file.open(QIODevice::ReadOnly))
        return info;
    const QJsonObject fileInformation = SummaryJsonReader(&file).readObjectAt({FileInformation});
    // The summary must name this very payload. The isString check separates a recorded empty name
    // from a missing one, which toString() would also turn into an empty string. The rewind
    // prepares the next read.
    if (fileInformation.value(QStringLiteral("File Name")).toString() != fileName
        || !fileInformation.value(QStringLiteral("File Name")).isString() || !file.seek(0))
        return info;
    // From here on the summary counts as found, even if the fields below stay empty.
    info.found = true;
    info.originalFileName = fileInformation.value(QStringLiteral("Original File Name")).toString();
    const QJsonValue password = fileInformation.value(QStringLiteral("Archive Password"));
    // Filled only for a 7z payload that the summary itself names as the secure archive and for
    // which a non-empty password is recorded.
    if (QFileInfo(fileName).suffix().compare(QStringLiteral("7z"), Qt::CaseInsensitive) == 0
        && fileInformation.value(QStringLiteral("Secure Archive Name")).toString() == fileName
        && password.isString() && !password.toString().isEmpty())
        info.secureArchiveName = fileName;
    info.videoUrl = fileInformationText(&file, {QStringLiteral("Web Information")},
                                        QStringLiteral("Video URL"));
    // If the rewind fails only the title is lost; the fields already read are kept.
    if (file.seek(0))
        info.title = titleOf(&file, info.originalFileName);
    return info;
}

// Prefers "Title", then "Full title", then the original file name. Trimming makes a title of
// blanks count as empty.
QString ArchivedMediaReader::titleOf(QIODevice *file, const QString &originalFileName)
{
    const QJsonObject metadata = SummaryJsonReader(file).readObjectAt(
        {QStringLiteral("YT-DLP Information"), QStringLiteral("Metadata")});
    const QString title = metadata.value(QStringLiteral("Title")).toString().trimmed();
    if (!title.isEmpty())
        return title;
    const QString fullTitle = metadata.value(QStringLiteral("Full title")).toString().trimmed();
    if (!fullTitle.isEmpty())
        return fullTitle;
    // Backslashes are converted so that Windows paths split on every platform:
    // "C:\v\clip.final.mp4" yields "clip.final".
    const QString name = QString(originalFileName).replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QFileInfo(name.section(QLatin1Char('/'), -1)).completeBaseName().trimmed();
}

bool ArchivedMediaReader::isRegularFileInside(const QString &path, const QString &folder)
{
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QFileInfo info(path);
    // The link test is separate because isFile() follows links. The root is empty when the folder
    // does not exist.
    if (root.isEmpty() || info.isSymLink() || !info.isFile())
        return false;
    // Canonical paths also resolve links in parent folders. The added slash keeps "/a/bc/x" from
    // passing as inside "/a/b".
    return info.canonicalFilePath().startsWith(root + QLatin1Char('/'));
}
