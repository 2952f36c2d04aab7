/*
 * Collects what the acquisition database holds about the session's evidence into one
 * PersistedEvidence record. PersistedEvidenceReader::read() checks its inputs, opens a connection
 * and begins a transaction, inside which a SnapshotReader loads the evidence rows, acquisition
 * data, comment and preview ids. After the rollback the same reader adds the downloads, looking
 * into archived media for some of them, and decodes a preview image. readEvidence() has to come
 * first, because the later steps work from the tables, columns, rows and main row it found. A
 * later read that fails leaves its part of the record at its default and does not stop the rest.
 */
#include "evidencereport/persistedevidencereader.h"

#include "database/evidencereadconnection.h"
#include "database/tableacquisitionmeta.h"
#include "database/tableevidence.h"
#include "database/tableevidencemeta.h"
#include "evidencereport/localevidencereport.h"
#include "foundation/sqlcolumns.h"
#include "report/archivedmediareader.h"
#include "session/sessioninfo.h"
#include "session/storage.h"

#include <QBuffer>
#include <QDebug>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonArray>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Largest width and height of the preview in pixels. The aspect ratio is kept, so an image of 4000
// x 1000 becomes 1600 x 400.
const int PreviewLimit = 1600;
// Table and column names are those of the database layer's table classes.
const TableEvidence EvidenceTable;
const TableAcquisitionMeta AcquisitionMetaTable;
const TableEvidenceMeta EvidenceMetaTable;
// The columns of a Row, in the order of the Field enum below. One that the table lacks is selected
// as NULL, so the positions stay the same in older or smaller tables.
const QStringList OptionalColumns = {
    EvidenceTable.Type,   EvidenceTable.Parent_Type, EvidenceTable.Page_Title,
    EvidenceTable.URL,    EvidenceTable.UA,          EvidenceTable.Page_Title2,
    EvidenceTable.URL2,   EvidenceTable.UA2,         EvidenceTable.FileName,
    EvidenceTable.FilePath, EvidenceTable.SHA2_256};
// Indexes into a Row. The order must match OptionalColumns exactly: Type is 0 and reads the first
// column there, Sha is 10 and reads the last. A column added to one has to be added at the same
// place in the other.
enum Field { Type, ParentType, Title, Url, Agent, Title2, Url2, Agent2, Name, Path, Sha };
// Restricts a statement to one evidence of one acquisition and case. Its three placeholders are
// positional and filled by bindEvidenceScope(), so a statement with further placeholders must put
// them after this condition and bind them afterwards.
const QString ScopeCondition =
    QStringLiteral("%1 = ? COLLATE NOCASE AND %2 = ? COLLATE NOCASE AND %3 = ? COLLATE NOCASE")
        .arg(EvidenceTable.Evidence_ID, EvidenceTable.Acquisition_ID, EvidenceTable.Case_ID);
// Starts with a space because the statements append it directly to their last AND.
const QString PreviewTypes =
    QStringLiteral(" %1 COLLATE NOCASE IN ('Screenshot', 'Regionshot', 'Pageshot')")
        .arg(EvidenceTable.Type);

using Row = QStringList;

void warn(const char *message, const QString &error)
{
    qWarning().noquote() << "Local evidence report:" << message << error;
}

// Compares the whole text without regard to case; surrounding blanks are not trimmed and make the
// types differ.
bool sameType(const QString &value, const char *type)
{
    return value.compare(QLatin1String(type), Qt::CaseInsensitive) == 0;
}

// One read of the evidence and its acquisition within a single snapshot.
class SnapshotReader
{
public:
    // Keeps the database, session and result as borrowed references or pointers, so all three must
    // outlive the reader.
    SnapshotReader(QSqlDatabase &db, const SessionInfo *session, Enums::EvidenceType type,
                   const QString &acquisitionFolder, PersistedEvidence *result)
        : m_db(db), m_session(session), m_type(type), m_folder(acquisitionFolder),
          m_result(result)
    {
    }

    // Must run before the other public methods. False means that the table is unusable, a read
    // failed or the evidence has no rows.
    bool readEvidence();
    void readAcquisitionMeta();
    void readComment();
    void listPreviews();
    void readDownloads();
    void readPreview();

private:
    bool readSchema();
    int mainRow() const;
    void readInvestigator();
    void readAcquisitionType();
    bool query(QSqlQuery &query, const QString &sql, const char *prepareError,
               const char *execError);
    QSet<QString> columns(const QString &table);
    void setBrowserDetails(const Row &row);
    bool isVideo(const Row &row) const;
    void addMediaFields(const Row &row, bool context, QJsonObject *entry) const;
    QImage decode(const QByteArray &bytes) const;

    QSqlDatabase &m_db;
    const SessionInfo *m_session;
    Enums::EvidenceType m_type;
    QString m_folder;
    PersistedEvidence *m_result;
    // Which of the three tables used here exist in this database; filled by readSchema().
    QSet<QString> m_tables;
    QSet<QString> m_evidenceColumns;
    // The evidence's rows in id order, as text; NULL becomes an empty string.
    QList<Row> m_rows;
    // Index into m_rows of the row that describes the evidence itself, or -1 when no row
    // qualifies. Check it before using it as an index.
    int m_main = -1;
    // Row ids of the preview candidates in ascending order. Only ids are kept, so the image data
    // is loaded one candidate at a time.
    QList<qint64> m_previews;
};

// Prepares, binds and executes in one go. The statement must hold exactly the placeholders that
// bindEvidenceScope() fills; the two messages tell the failing stage apart in the log.
bool SnapshotReader::query(QSqlQuery &query, const QString &sql, const char *prepareError,
                           const char *execError)
{
    if (!query.prepare(sql)) {
        warn(prepareError, query.lastError().text());
        return false;
    }
    LocalEvidenceReport::bindEvidenceScope(m_session, &query);
    if (!query.exec()) {
        warn(execError, query.lastError().text());
        return false;
    }
    return true;
}

// Returns an empty set when the table cannot be read, which callers treat like a table without the
// columns they need. The names are compared with exact case later on.
QSet<QString> SnapshotReader::columns(const QString &table)
{
    QSet<QString> names;
    QSqlQuery query(m_db);
    if (query.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table))) {
        while (query.next())
            names.insert(query.value(1).toString());
    }
    return names;
}

bool SnapshotReader::readSchema()
{
    QSqlQuery schema(m_db);
    if (!schema.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                    "name IN ('%1', '%2', '%3')")
                         .arg(EvidenceTable.TableName, EvidenceMetaTable.EvidenceMeta,
                              AcquisitionMetaTable.AcquisitionMeta))) {
        warn("cannot read schema", schema.lastError().text());
        return false;
    }
    while (schema.next())
        m_tables.insert(schema.value(0).toString());
    // next() returns false at the end of the rows and also on an error, so the error has to be
    // checked after the loop. The other reads here do the same to tell a short result from a
    // complete one.
    if (schema.lastError().isValid()) {
        warn("incomplete schema read", schema.lastError().text());
        return false;
    }
    if (!m_tables.contains(EvidenceTable.TableName))
        return false;
    m_evidenceColumns = columns(EvidenceTable.TableName);
    // Without these columns the scope condition, the ordering or the choice of rows by type could
    // not work. The other columns may be absent. A database without them is passed over with no
    // warning.
    const QStringList required = {SqlColumns::Id, EvidenceTable.Evidence_ID,
                                  EvidenceTable.Acquisition_ID, EvidenceTable.Case_ID,
                                  EvidenceTable.Type};
    for (const QString &column : required) {
        if (!m_evidenceColumns.contains(column))
            return false;
    }
    return true;
}

bool SnapshotReader::readEvidence()
{
    if (!readSchema())
        return false;
    QStringList select;
    // Selecting a NULL under the same name keeps the column count and order fixed, so that the
    // Field indexes stay valid whatever the table contains.
    for (const QString &column : OptionalColumns)
        select << (m_evidenceColumns.contains(column)
                       ? QStringLiteral("\"%1\"").arg(column)
                       : QStringLiteral("NULL AS \"%1\"").arg(column));
    QSqlQuery rows(m_db);
    if (!query(rows, QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4")
                         .arg(select.join(QStringLiteral(", ")), EvidenceTable.TableName,
                              ScopeCondition, SqlColumns::Id),
               "cannot prepare evidence read", "cannot read evidence"))
        return false;
    while (rows.next()) {
        Row row;
        for (int i = 0; i < OptionalColumns.size(); ++i)
            row << rows.value(i).toString();
        m_rows << row;
    }
    if (rows.lastError().isValid()) {
        warn("incomplete evidence read", rows.lastError().text());
        return false;
    }
    // No rows means that there is no evidence in this scope, so the caller also skips the
    // metadata, comment and preview list.
    if (m_rows.isEmpty())
        return false;
    m_main = mainRow();
    // A read without a main row still succeeds: browser details stay empty, but downloads and
    // previews can be found.
    if (m_main >= 0)
        setBrowserDetails(m_rows.at(m_main));
    return true;
}

// An Archive row wins wherever it stands; otherwise the first row with a main type is taken. Rows
// of Screenshot, Archive give 1, while Screenshot, Video give 0.
int SnapshotReader::mainRow() const
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (sameType(m_rows.at(i).at(Type), "Archive"))
            return i;
    }
    static const char *const mainTypes[] = {"Screenshot", "Regionshot", "Pageshot", "Video",
                                            "Mail"};
    for (int i = 0; i < m_rows.size(); ++i) {
        const QString type = m_rows.at(i).at(Type);
        // A FileDownload row describes the evidence only when the evidence itself is a file
        // download; in other evidence it cannot become the main row.
        bool match = m_type == Enums::EvidenceType::FileDownload && sameType(type, "FileDownload");
        for (const char *name : mainTypes)
            match = match || sameType(type, name);
        if (match)
            return i;
    }
    return -1;
}

// Writes the browser fields at the top level for one page, or under "left" and "right" when the
// row has a second address. A second title or user agent without that address is ignored.
void SnapshotReader::setBrowserDetails(const Row &row)
{
    auto browser = [&row](Field title, Field url, Field agent) {
        QJsonObject object;
        LocalEvidenceReport::insertNonEmpty(&object, QStringLiteral("title"), row.at(title));
        LocalEvidenceReport::insertNonEmpty(&object, QStringLiteral("url"), row.at(url));
        LocalEvidenceReport::insertNonEmpty(&object, QStringLiteral("userAgent"), row.at(agent));
        return object;
    };
    const QJsonObject first = browser(Title, Url, Agent);
    if (row.at(Url2).trimmed().isEmpty()) {
        // Replaces the whole object, so this has to happen before the comment and downloads are
        // inserted into it.
        m_result->details = first;
        return;
    }
    if (!first.isEmpty())
        m_result->details.insert(QStringLiteral("left"), first);
    m_result->details.insert(QStringLiteral("right"), browser(Title2, Url2, Agent2));
}

// The table and each of its columns are optional. Investigator and acquisition type are read
// separately, so a failure in one leaves the other unaffected.
void SnapshotReader::readAcquisitionMeta()
{
    const TableAcquisitionMeta &table = AcquisitionMetaTable;
    if (!m_tables.contains(table.AcquisitionMeta))
        return;
    const QSet<QString> meta = columns(table.AcquisitionMeta);
    if (!meta.contains(table.AcquisitionID))
        return;
    if (meta.contains(table.Operator))
        readInvestigator();
    if (meta.contains(table.Type))
        readAcquisitionType();
}

// Takes the name only when the non-blank entries of the acquisition agree. The entries "A", "" and
// "A" give "A"; "A" and "a" count as a conflict, and the investigator stays empty rather than
// being picked arbitrarily.
void SnapshotReader::readInvestigator()
{
    QSqlQuery query(m_db);
    const TableAcquisitionMeta &table = AcquisitionMetaTable;
    if (!query.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? COLLATE NOCASE")
                           .arg(table.Operator, table.AcquisitionMeta, table.AcquisitionID))) {
        warn("cannot prepare investigator read", query.lastError().text());
        return;
    }
    query.addBindValue(m_session->acquisitionId());
    if (!query.exec()) {
        warn("cannot read investigator", query.lastError().text());
        return;
    }
    QString candidate;
    bool conflict = false;
    while (query.next()) {
        const QString name = query.value(0).toString();
        if (name.trimmed().isEmpty())
            continue;
        if (candidate.isEmpty())
            candidate = name;
        else if (name != candidate)
            conflict = true;
    }
    if (query.lastError().isValid()) {
        warn("incomplete investigator read", query.lastError().text());
        return;
    }
    if (!conflict)
        m_result->investigator = candidate;
}

// Reports a mobile acquisition only when the distinct stored values are exactly "1". Rows of 1 and
// 1 give true; 1 and 0, 1 and NULL, or no rows at all give false.
void SnapshotReader::readAcquisitionType()
{
    QSqlQuery query(m_db);
    const TableAcquisitionMeta &table = AcquisitionMetaTable;
    if (!query.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? COLLATE NOCASE")
                           .arg(table.Type, table.AcquisitionMeta, table.AcquisitionID))) {
        warn("cannot read acquisition type", query.lastError().text());
        return;
    }
    query.addBindValue(m_session->acquisitionId());
    if (!query.exec()) {
        warn("cannot read acquisition type", query.lastError().text());
        return;
    }
    QStringList values;
    while (query.next()) {
        const QString value = query.value(0).toString();
        if (!values.contains(value))
            values << value;
    }
    if (query.lastError().isValid()) {
        warn("incomplete acquisition type read", query.lastError().text());
        return;
    }
    m_result->mobileAcquisition = values == QStringList{QStringLiteral("1")};
}

// The statement finds the comment by evidence id alone and uses EXISTS to tie that id to the
// acquisition and case. Its placeholders stand in the order evidence, acquisition, case, as in
// ScopeCondition, so that bindEvidenceScope() can fill them. Ids that differ only in case all
// match; the binary order then puts "AB" before "ab", and the first row is used.
void SnapshotReader::readComment()
{
    const TableEvidenceMeta &table = EvidenceMetaTable;
    if (!m_tables.contains(table.EvidenceMeta))
        return;
    const QSet<QString> meta = columns(table.EvidenceMeta);
    if (!meta.contains(table.Evidence_ID) || !meta.contains(table.Comment))
        return;
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral(
        "SELECT %1 FROM %2 AS m WHERE m.%3 = ? COLLATE NOCASE AND "
        "EXISTS (SELECT 1 FROM %4 AS e WHERE e.%5 = m.%3 COLLATE NOCASE "
        "AND e.%6 = ? COLLATE NOCASE AND e.%7 = ? COLLATE NOCASE) "
        "ORDER BY m.%3 COLLATE BINARY")
                      .arg(table.Comment, table.EvidenceMeta, table.Evidence_ID,
                           EvidenceTable.TableName, EvidenceTable.Evidence_ID,
                           EvidenceTable.Acquisition_ID, EvidenceTable.Case_ID));
    LocalEvidenceReport::bindEvidenceScope(m_session, &query);
    if (!query.exec())
        warn("cannot read comment", query.lastError().text());
    else if (query.next())
        LocalEvidenceReport::insertNonEmpty(&m_result->details, QStringLiteral("comment"),
                                            query.value(0).toString());
    if (query.lastError().isValid())
        warn("incomplete comment read", query.lastError().text());
}

void SnapshotReader::listPreviews()
{
    // The image column is not among the required ones; without it the list stays empty and the
    // report gets no preview.
    if (!m_evidenceColumns.contains(EvidenceTable.Image))
        return;
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 AND%4 ORDER BY %1")
                      .arg(SqlColumns::Id, EvidenceTable.TableName, ScopeCondition,
                           PreviewTypes));
    LocalEvidenceReport::bindEvidenceScope(m_session, &query);
    if (!query.exec())
        warn("cannot list previews", query.lastError().text());
    else
        while (query.next())
            m_previews << query.value(0).toLongLong();
    if (query.lastError().isValid()) {
        warn("incomplete preview list", query.lastError().text());
        // An incomplete list is dropped as a whole, so the preview is never chosen from only some
        // of the candidates.
        m_previews.clear();
    }
}

// Turns the rows loaded by readEvidence() into the "downloads" array, in row order. The key is
// left out when no download has anything to show.
void SnapshotReader::readDownloads()
{
    // Rows of type FileDownload are listed only when the evidence is a file download or its main
    // row has that parent type. Rows of type FileDownloadAsPartOfEvidence are listed in either
    // case.
    const bool context = m_type == Enums::EvidenceType::FileDownload
                         || (m_main >= 0 && sameType(m_rows.at(m_main).at(ParentType),
                                                     "FileDownload"));
    QJsonArray downloads;
    for (const Row &row : qAsConst(m_rows)) {
        const bool download = sameType(row.at(Type), "FileDownloadAsPartOfEvidence")
                              || (context && sameType(row.at(Type), "FileDownload"));
        if (!download)
            continue;
        QJsonObject entry;
        LocalEvidenceReport::insertNonEmpty(&entry, QStringLiteral("fileName"),
                                            PersistedEvidenceReader::safeFileName(row.at(Name)));
        LocalEvidenceReport::insertNonEmpty(&entry, QStringLiteral("sha256"), row.at(Sha));
        addMediaFields(row, context, &entry);
        // A row that yields no name, hash or media field would show as a blank item, so it is
        // skipped.
        if (!entry.isEmpty())
            downloads.append(entry);
    }
    if (!downloads.isEmpty())
        m_result->details.insert(QStringLiteral("downloads"), downloads);
}

// One sign is enough: the requested evidence type, the row's own parent type or that of the main
// row. The last covers rows that carry no parent type themselves.
bool SnapshotReader::isVideo(const Row &row) const
{
    return m_type == Enums::EvidenceType::Video || sameType(row.at(ParentType), "Video")
           || (m_main >= 0 && sameType(m_rows.at(m_main).at(ParentType), "Video"));
}

// Video title and address, or original and secure archive names, from the
// payload's summary; only for a path inside the evidence's own folder.
void SnapshotReader::addMediaFields(const Row &row, const bool context,
                                    QJsonObject *entry) const
{
    // The id serves both to test the stored path and to find the payload. A path that fails the
    // test ends the work here, leaving the entry with its file name and hash.
    const QString id = m_session->evidenceId();
    const QString local = PersistedEvidenceReader::evidenceRelativePath(row.at(Path), id);
    if (local.isEmpty())
        return;
    // The last argument selects the field of the summary: 1 is the address and 0 the title. A
    // video row returns afterwards and gets no archive names.
    if (isVideo(row)) {
        LocalEvidenceReport::insertNonEmpty(
            entry, QStringLiteral("videoUrl"),
            ArchivedMediaReader::archivedMediaField(m_folder, id, local, row.at(Name), 1));
        LocalEvidenceReport::insertNonEmpty(
            entry, QStringLiteral("videoTitle"),
            ArchivedMediaReader::archivedMediaField(m_folder, id, local, row.at(Name), 0));
        return;
    }
    // Archive names apply to FileDownload rows alone, so files downloaded as part of other
    // evidence stop here.
    if (!context || !sameType(row.at(Type), "FileDownload"))
        return;
    const ArchivedMediaInfo info =
        ArchivedMediaReader::readArchivedMediaInfo(m_folder, id, local, row.at(Name));
    LocalEvidenceReport::insertNonEmpty(entry, QStringLiteral("originalFileName"),
                                        info.originalFileName);
    // The secure archive's name is given only together with the original name it belongs to.
    if (!info.originalFileName.isEmpty() && !info.secureArchiveName.isEmpty())
        entry->insert(QStringLiteral("secureArchiveName"), info.secureArchiveName);
}

// Tries the listed rows in id order and keeps the first image that decodes. An empty or
// undecodable image moves on to the next row, whereas a database error ends the search.
void SnapshotReader::readPreview()
{
    for (const qint64 id : qAsConst(m_previews)) {
        QSqlQuery query(m_db);
        // Scope and type are tested again because this runs after the transaction has ended, and
        // the row may have changed or gone since it was listed. A row that no longer matches
        // yields empty data.
        query.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 AND %4 = ? AND%5")
                          .arg(EvidenceTable.Image, EvidenceTable.TableName, ScopeCondition,
                               SqlColumns::Id, PreviewTypes));
        LocalEvidenceReport::bindEvidenceScope(m_session, &query);
        // The id belongs to the fourth placeholder, so it is bound after the three scope values.
        query.addBindValue(id);
        if (!query.exec()) {
            warn("cannot read preview", query.lastError().text());
            return;
        }
        const QByteArray bytes = query.next() ? query.value(0).toByteArray() : QByteArray();
        if (query.lastError().isValid()) {
            warn("incomplete preview read", query.lastError().text());
            return;
        }
        const QImage image = decode(bytes);
        if (!image.isNull()) {
            m_result->preview = image;
            return;
        }
    }
}

// Large images are decoded directly at their reduced size.
QImage SnapshotReader::decode(const QByteArray &bytes) const
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return QImage();
    QImageReader reader(&buffer);
    // The size comes from the image header before any pixels are decoded. Data with no readable
    // size is treated as no image.
    const QSize size = reader.size();
    if (!size.isValid())
        return QImage();
    // Has to be set before read(), so that the full-size picture need not be held in memory. A
    // size of 3200 x 2400 is decoded as 1600 x 1200.
    if (size.width() > PreviewLimit || size.height() > PreviewLimit)
        reader.setScaledSize(size.scaled(PreviewLimit, PreviewLimit, Qt::KeepAspectRatio));
    QImage image = reader.read();
    // Enforces the limit on the decoded result too, should it still be larger. A failed read gives
    // a null image of width 0, which passes through and tells readPreview() to go on.
    if (image.width() > PreviewLimit || image.height() > PreviewLimit)
        image = image.scaled(PreviewLimit, PreviewLimit, Qt::KeepAspectRatio,
                             Qt::SmoothTransformation);
    return image;
}

} // namespace

// Returns an empty record when an input is null, an id is empty or the database cannot be opened,
// so callers need no separate error path.
PersistedEvidence PersistedEvidenceReader::read(const Storage *storage,
                                                const SessionInfo *session,
                                                const Enums::EvidenceType type)
{
    PersistedEvidence result;
    if (!storage || !session || session->evidenceId().isEmpty()
        || session->acquisitionId().isEmpty() || session->caseId().isEmpty())
        return result;
    const QString path = storage->AcquisitionDbFile();
    if (!QFileInfo::exists(path))
        return result;
    EvidenceReadConnection connection(path);
    if (!connection.isOpen()) {
        warn("cannot open persisted evidence", connection.error());
        return result;
    }
    QSqlDatabase &db = connection.database();
    // Holds the following reads to one state of the database, so that rows, metadata and comment
    // match even if another connection writes meanwhile.
    if (!db.transaction()) {
        warn("cannot begin read snapshot", db.lastError().text());
        return result;
    }
    SnapshotReader reader(db, session, type, storage->AcquisitionDirecotry(), &result);
    if (reader.readEvidence()) {
        reader.readAcquisitionMeta();
        reader.readComment();
        reader.listPreviews();
    }
    // Nothing was written, so rolling back loses nothing and merely ends the transaction. The
    // queries are local to the reader's methods and already destroyed, as an active SELECT can
    // make a rollback fail. If it fails, the record is returned without downloads and preview.
    if (!db.rollback()) {
        warn("cannot end read snapshot", db.lastError().text());
        return result;
    }
    // Reading archives and decoding images can take long, so both wait until the transaction is
    // over. They also run after a failed readEvidence(), using whatever rows were loaded by then.
    reader.readDownloads();
    reader.readPreview();
    return result;
}

// Accepts both kinds of separator, whichever platform stored the name: "C:\dir\a.txt" gives
// "a.txt". A name ending in a separator gives an empty result, and "C:a.txt" is refused for its
// colon.
QString PersistedEvidenceReader::safeFileName(const QString &name)
{
    QString normalised = name;
    normalised.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString last = normalised.section(QLatin1Char('/'), -1);
    if (last == QLatin1String(".") || last == QLatin1String("..")
        || last.contains(QLatin1Char(':')))
        return QString();
    return last;
}

// With the id E1, "\Evidences\E1\a.zip" becomes "Evidences/E1/a.zip". The folder name must match
// in case, the id need not, and the result keeps the id as stored.
QString PersistedEvidenceReader::evidenceRelativePath(const QString &path,
                                                      const QString &evidenceId)
{
    QString normalised = path;
    normalised.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Tested after the separators are unified, so network paths written with two backslashes are
    // refused as well; the colon rules out drive letters.
    if (normalised.startsWith(QLatin1String("//")) || normalised.contains(QLatin1Char(':')))
        return QString();
    if (normalised.startsWith(QLatin1Char('/')))
        normalised.remove(0, 1);
    const QStringList parts = normalised.split(QLatin1Char('/'));
    // Three parts are the minimum: the root folder, the id and something inside it. "Evidences/E1"
    // alone names the folder and is refused.
    if (parts.size() < 3 || parts.at(0) != QLatin1String("Evidences")
        || parts.at(1).compare(evidenceId, Qt::CaseInsensitive) != 0)
        return QString();
    // A ".." could lead out of the evidence's folder although the first two parts match. Empty
    // parts come from doubled or trailing separators.
    for (const QString &part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return QString();
    }
    return normalised;
}
