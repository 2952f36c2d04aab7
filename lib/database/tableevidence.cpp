/*
 * Stores the evidence files of an acquisition and rebuilds Evidence objects from their rows.
 * Writing goes from AddEvidence, which supplies a transaction, or directly from InsertEvidence,
 * through validation and binding to the insert. The event must already have its chain-of-custody
 * id, because each row refers to that event. Reading has two routes that share readEvidence: Get
 * loads every row of the known types into several lists, while GetEvidences4Manager takes one row
 * per evidence id plus the archives. The list returned by columns drives both the table definition
 * and the insert, and bindEvidence has to follow its order.
 */
#include "tableevidence.h"

#include "foundation/enums.h"
#include "database/event.h"
#include "database/evidence.h"
#include "database/evidencefile.h"
#include "database/norvaqsqldatabase.h"
#include "database/tablechainofcustody.h"
#include "foundation/filesystemutil.h"
#include "foundation/util.h"
#include "session/acquisition.h"
#include "session/fileinfo.h"
#include "session/hashinfo.h"
#include "session/sessioninfo.h"
#include "session/storage.h"
#include "foundation/sqlcolumns.h"

#include <QFileInfo>
#include <QMetaEnum>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace {

// A number without an enumerator gives an empty string, since valueToKey then returns null.
// validateInsert relies on this to refuse such types.
QString typeName(const Enums::EvidenceType type)
{
    return QString::fromLatin1(
        QMetaEnum::fromType<Enums::EvidenceType>().valueToKey(static_cast<int>(type)));
}

// The preview of PNG files; every other file stores the empty text.
QVariant imageOf(const EvidenceFile *file)
{
    // The file's extension decides, whatever its case, and not its content. The complete file goes
    // into the row, and when no bytes can be read the empty text is stored, so a missing preview
    // does not stop the insert.
    if (!file->Path().endsWith(QStringLiteral(".png"), Qt::CaseInsensitive))
        return QStringLiteral("");
    const QByteArray bytes = FileSystemUtil::readFile(file->Path());
    return bytes.isEmpty() ? QVariant(QStringLiteral("")) : QVariant(bytes);
}

// The lists of the full load, filled in row order.
struct LoadedEvidences
{
    QList<QObject *> all;
    QList<QObject *> evidences;
    QList<QObject *> downloads;
    QList<QObject *> screenshots;
    QList<QObject *> mails;
    QList<QObject *> archives;

    // Each object enters the complete list. An archive then goes to the archives alone, and the
    // others go to the evidence list plus one of the three lists for downloads, mails or
    // screenshots. Screenshots take whatever is left, so page shots, region shots and videos land
    // there as well.
    void add(Evidence *evidence)
    {
        all.append(evidence);
        const QString type = evidence->type();
        if (type == typeName(Enums::EvidenceType::Archive)) {
            archives.append(evidence);
            return;
        }
        evidences.append(evidence);
        if (isType(type, Enums::EvidenceType::FileDownloadAsPartOfEvidence)
            || isType(type, Enums::EvidenceType::FileDownload))
            downloads.append(evidence);
        else if (isType(type, Enums::EvidenceType::Mail))
            mails.append(evidence);
        else
            screenshots.append(evidence);
    }

    static bool isType(const QString &type, const Enums::EvidenceType candidate)
    {
        return type.compare(typeName(candidate), Qt::CaseInsensitive) == 0;
    }
};

// The evidence package's own file where its summary is missing: the report
// still names the package and its digest.
FileInfo *packageDescription(const QString &base, Evidence *package)
{
    // The summary is tried first. Its description is kept when it names a file, and also when
    // there is no zip file to fall back on, so the result is never null, though its file name may
    // be empty.
    auto *summarised = new FileInfo(base, package);
    // The suffix is appended to the base path as text, so a dot inside the evidence id is not
    // mistaken for an extension.
    const QFileInfo file(base + QStringLiteral(".zip"));
    if (!summarised->fileName().isEmpty() || !file.isFile())
        return summarised;
    delete summarised;
    return new FileInfo(file, package, false);
}

// A failed prepare keeps its own error; exec() would replace it by a parameter-count message.
bool runSelect(QSqlQuery &query, const QString &sql, const QVariantList &values)
{
    if (!query.prepare(sql))
        return false;
    for (const QVariant &value : values)
        query.addBindValue(value);
    return query.exec();
}

// Has to receive the same query object that failed, since both the error and the statement text
// are read from it.
void logQueryFailure(const char *context, const QSqlQuery &query)
{
    qCritical().noquote() << context << query.lastError().text() << query.lastQuery();
}

} // namespace

TableEvidence::TableEvidence()
    : TableName(QStringLiteral("Evidence")),
      Event_ID(QStringLiteral("Event_ID")),
      Evidence_ID(QStringLiteral("Evidence_ID")),
      Case_ID(QStringLiteral("Case_ID")),
      Acquisition_ID(QStringLiteral("Acquisition_ID")),
      TimeStamp_UTC(QStringLiteral("TimeStamp_UTC")),
      URL(QStringLiteral("URL")),
      Type(QStringLiteral("Type")),
      Parent_Type(QStringLiteral("Parent_Type")),
      URL2(QStringLiteral("URL2")),
      UA(QStringLiteral("UA")),
      UA2(QStringLiteral("UA2")),
      Page_Title(QStringLiteral("Page_Title")),
      Page_Title2(QStringLiteral("Page_Title2")),
      Description(QStringLiteral("Description")),
      FileName(QStringLiteral("FileName")),
      FilePath(QStringLiteral("FilePath")),
      MD5(QStringLiteral("MD5")),
      SHA3_256(QStringLiteral("SHA3_256")),
      SHA2_256(QStringLiteral("SHA2_256")),
      Image(QStringLiteral("Image"))
{
}

// The order matters: Id comes first because the insert passes NULL for it, and the remaining
// twenty entries line up with the calls in bindEvidence. A new column needs an entry here and a
// binding at the same position there, and a step in migrate for tables that already exist.
QList<QPair<QString, QString>> TableEvidence::columns() const
{
    const QString text = QStringLiteral("text");
    const QString integer = QStringLiteral("INTEGER");
    return {{SqlColumns::Id, QStringLiteral("INTEGER PRIMARY KEY")},
            {Evidence_ID, text}, {Case_ID, text}, {Acquisition_ID, text},
            {Event_ID, integer}, {TimeStamp_UTC, integer}, {Type, text},
            {Description, text}, {FileName, text}, {FilePath, text}, {MD5, text},
            {SHA2_256, text}, {SHA3_256, text}, {URL, text}, {Image, QStringLiteral("BLOB")},
            {Parent_Type, text}, {URL2, text}, {UA, text}, {UA2, text},
            {Page_Title, text}, {Page_Title2, text}};
}

bool TableEvidence::Create(const QSqlDatabase &db, const QString &chainOfCustodyTable) const
{
    QStringList definitions;
    for (const auto &column : columns())
        definitions << QStringLiteral("`%1` %2").arg(column.first, column.second);
    // The foreign key ties Event_ID to the id of the chain-of-custody table, whose name the caller
    // provides. SQLite enforces such keys only on connections where that has been switched on.
    const QString sql =
        QStringLiteral("CREATE TABLE IF NOT EXISTS `%1` (%2, FOREIGN KEY(%3) REFERENCES %4(%5))")
            .arg(TableName, definitions.join(QStringLiteral(", ")), Event_ID,
                 chainOfCustodyTable, SqlColumns::Id);
    QSqlQuery query(db);
    if (!query.exec(sql)) {
        qCritical().noquote() << "TableEvidence::CreateFull" << query.lastError().text();
        return false;
    }
    // Runs for new tables too, where it finds all columns present. For an existing table the
    // statement above changed nothing, so this is the step that brings it up to date.
    return migrate(db);
}

// Older files lack the columns of the second browser view; they go at the end.
bool TableEvidence::migrate(const QSqlDatabase &db) const
{
    // Each column is checked separately, so a run that stopped halfway can simply be repeated.
    // Rows from before get NULL in the added columns. Their position at the end does no harm,
    // because the insert names its columns and readEvidence fetches values by name.
    for (const QString &column : {URL2, UA, UA2, Page_Title, Page_Title2}) {
        if (db.record(TableName).contains(column))
            continue;
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("ALTER TABLE `%1` ADD COLUMN `%2` text")
                            .arg(TableName, column))) {
            qCritical().noquote() << "TableEvidence::Create migration" << column
                                  << query.lastError().text();
            return false;
        }
    }
    return true;
}

// For callers without a transaction of their own. The result is not returned, so a failure can be
// noticed only in the log; a caller that must know uses InsertEvidence.
void TableEvidence::AddEvidence(Event *event, const QSharedPointer<SessionInfo> &session,
                                NorvaQSqlDatabase *db) const
{
    if (!db) {
        qCritical().noquote() << "TableEvidence::AddEvidence database is null";
        return;
    }
    QString error;
    const auto insert = [this, event, &session](QSqlDatabase &connection, QString *stepError) {
        return InsertEvidence(event, session, connection, stepError);
    };
    if (!db->runTransaction(QStringLiteral("TableEvidence::AddEvidence"), insert, &error))
        qCritical().noquote() << "TableEvidence::AddEvidence" << error;
}

// Builds the statement from columns, so names and question marks cannot drift apart in number.
// With 21 columns there is one NULL for the id, followed by 20 parameters.
QString TableEvidence::insertStatement() const
{
    QStringList names;
    for (const auto &column : columns())
        names << QStringLiteral("`%1`").arg(column.first);
    const QString parameters = QStringLiteral(", ?").repeated(names.size() - 1);
    return QStringLiteral("INSERT INTO `%1` (%2) VALUES (NULL%3)")
        .arg(TableName, names.join(QStringLiteral(", ")), parameters);
}

bool TableEvidence::InsertEvidence(Event *event, const QSharedPointer<SessionInfo> &session,
                                   const QSqlDatabase &db, QString *error) const
{
    // insertRow and validateInsert always write through their error pointer, so they get a local
    // string, and the caller may pass null.
    QString failure;
    const bool inserted = insertRow(event, session, db, &failure);
    if (error)
        *error = failure;
    return inserted;
}

bool TableEvidence::insertRow(Event *event, const QSharedPointer<SessionInfo> &session,
                              const QSqlDatabase &db, QString *error) const
{
    // Must come before binding: bindEvidence follows the event, file, hash and session pointers
    // without testing them.
    if (!validateInsert(event, session, error))
        return false;
    QSqlQuery query(db);
    if (!query.prepare(insertStatement())) {
        *error = QStringLiteral("unable to prepare evidence insert: %1")
                     .arg(query.lastError().text());
        return false;
    }
    bindEvidence(query, event, session);
    if (!query.exec()) {
        *error = QStringLiteral("unable to insert evidence: %1").arg(query.lastError().text());
        return false;
    }
    // One insert must add one row. Any other number is reported as an error, which makes the
    // transaction opened by AddEvidence fail.
    if (query.numRowsAffected() != 1) {
        *error = QStringLiteral("evidence insert affected %1 rows instead of 1")
                     .arg(query.numRowsAffected());
        return false;
    }
    error->clear();
    return true;
}

// The order of the tests matters, since later ones follow pointers that earlier ones have found to
// be set. The first test that fails supplies the message. An id of 0 or below means that the event
// has not been stored in the chain of custody, so there would be no row to refer to. Types without
// a name are refused because rows are selected by that name when they are read.
bool TableEvidence::validateInsert(Event *event, const QSharedPointer<SessionInfo> &session,
                                   QString *error) const
{
    if (!event)
        *error = QStringLiteral("evidence event is null");
    else if (!event->evidenceFile)
        *error = QStringLiteral("evidence event has no file");
    else if (!session)
        *error = QStringLiteral("evidence session information is null");
    else if (event->chainOfCustodyId <= 0)
        *error = QStringLiteral("evidence event has no chain-of-custody ID");
    else if (!event->evidenceFile->fileInfo() || !event->evidenceFile->fileInfo()->hashInfo())
        *error = QStringLiteral("evidence file has no file information");
    else if (typeName(event->evidenceFile->evidenceType).isEmpty()
             || typeName(event->evidenceType).isEmpty())
        *error = QStringLiteral("evidence type has no name");
    else
        return true;
    return false;
}

// Binds by position in the order of columns, without the id. Any change in the sequence of these
// calls has to be matched there; a mismatch would still execute and would fill the wrong columns.
void TableEvidence::bindEvidence(QSqlQuery &query, Event *event,
                                 const QSharedPointer<SessionInfo> &session) const
{
    const EvidenceFile *file = event->evidenceFile;
    const HashInfo *hashes = file->fileInfo()->hashInfo();
    query.addBindValue(file->evidenceId);
    query.addBindValue(session->caseId());
    query.addBindValue(session->acquisitionId());
    query.addBindValue(static_cast<uint>(event->chainOfCustodyId));
    // Uses the chain-of-custody conversion, so both tables store an event's time in the same form,
    // with NULL for a missing time.
    query.addBindValue(TableChainOfCustody::timeToColumn(event->time));
    // Two types are stored: that of the file goes into Type, by which the loads select, and that
    // of the event goes into Parent_Type further down.
    query.addBindValue(typeName(file->evidenceType));
    query.addBindValue(event->description);
    query.addBindValue(file->FileName());
    // The relative path is also the key by which EvidenceExist finds the row again.
    query.addBindValue(file->RelativePath());
    query.addBindValue(hashes->md5());
    query.addBindValue(hashes->sha2_256());
    query.addBindValue(hashes->sha3_256());
    query.addBindValue(event->url);
    query.addBindValue(imageOf(file));
    query.addBindValue(typeName(event->evidenceType));
    query.addBindValue(event->url2);
    query.addBindValue(event->userAgent);
    query.addBindValue(event->userAgent2);
    query.addBindValue(event->pageTitle);
    query.addBindValue(event->pageTitle2);
}

// Looks a file up by its relative path alone and does not compare hashes; the result carries the
// stored ones so that the caller can do so. Null stands for a null argument, a failed query and an
// unknown path alike, and only the failed query is logged. If several rows share the path, a
// single one is used, with no order requested.
EvidenceFile *TableEvidence::EvidenceExist(EvidenceFile *file, const QSqlDatabase &db) const
{
    if (!file)
        return nullptr;
    QSqlQuery query(db);
    const QString sql =
        QStringLiteral("SELECT `%1`, `%2`, `%3`, `%4`, `%5` FROM `%6` WHERE `%7` = ?")
            .arg(MD5, SHA3_256, SHA2_256, Event_ID, Evidence_ID, TableName, FilePath);
    if (!runSelect(query, sql, {file->RelativePath()})) {
        logQueryFailure("TableEvidence::EvidenceExist", query);
        return nullptr;
    }
    if (!query.next())
        return nullptr;
    // The new object takes its path from the given file, while its hashes and ids come from the
    // row. The stored type is not read, so the object is marked Unknown.
    auto *stored = new EvidenceFile(file->Path(), QString(), Enums::EvidenceType::Unknown,
                                    QString(), nullptr);
    HashInfo *hashes = stored->fileInfo()->hashInfo();
    hashes->setMd5(query.value(0).toString());
    hashes->setSha3_256(query.value(1).toString());
    hashes->setSha2_256(query.value(2).toString());
    stored->eventId = query.value(3).toString();
    stored->evidenceId = query.value(4).toString();
    return stored;
}

// Shared by both loads. The query must stand on a valid row that contains all columns, and
// acquisition and storage must not be null; Get and GetEvidences4Manager check this before they
// start. The setters for id, URL and type have to run before the lower part, which reads them back
// to derive the domain and the paths.
Evidence *TableEvidence::readEvidence(const QSqlQuery &query, const QSqlDatabase &db,
                                      Acquisition *acquisition,
                                      const QSharedPointer<Storage> &storage) const
{
    auto *evidence = new Evidence(acquisition);
    evidence->investigator = acquisition->investigator();
    evidence->setUid(query.value(Evidence_ID).toString());
    // The inverse of the conversion used when binding, so a NULL column becomes an invalid time.
    evidence->setTimeStamp(TableChainOfCustody::timeFromColumn(query.value(TimeStamp_UTC)));
    evidence->setURL(query.value(URL).toString());
    evidence->setFilePath(query.value(FilePath).toString());
    evidence->setFileName(query.value(FileName).toString());
    evidence->setType(query.value(Type).toString());
    evidence->setParentType(query.value(Parent_Type).toString());
    evidence->setURL2(query.value(URL2).toString());
    evidence->setUA2(query.value(UA2).toString());
    evidence->setUA(query.value(UA).toString());
    evidence->setPageTitle(query.value(Page_Title).toString());
    evidence->setPageTitle2(query.value(Page_Title2).toString());
    evidence->rowId = query.value(SqlColumns::Id).toInt();
    evidence->setSha2_256(query.value(SHA2_256).toString());
    // A QSqlDatabase is a handle, and its copy refers to the same connection. The copy is needed
    // because the parameter is const and setDatabase takes a pointer that is not.
    QSqlDatabase source = db;
    evidence->setDatabase(&source);
    if (!evidence->url().isEmpty()) {
        const QString domain = Util::getDomain(evidence->url());
        // When no domain can be extracted, the whole URL takes its place. An empty URL leaves the
        // domain unset.
        evidence->setDomain(domain.isEmpty() ? evidence->url() : domain);
    }
    // Paths are derived from the evidence id: with the id 7 the base is the entry 7 below the
    // evidence root, and the summary is that path with the suffix added. Rows with the same
    // evidence id therefore share these files.
    const QString base = storage->EvidenceRootDirectory() + QLatin1Char('/') + evidence->uid();
    const bool package = LoadedEvidences::isType(evidence->type(), Enums::EvidenceType::Archive);
    // Only packages may fall back to their own zip file when the summary names none; other
    // evidence uses the base path as it is.
    evidence->setArchive(package ? packageDescription(base, evidence)
                                 : new FileInfo(base, evidence));
    evidence->setSummary(
        new FileInfo(QFileInfo(base + FileInfo::SummarySuffix), evidence, false));
    return evidence;
}

// Loads each matching row, so an evidence id with several files yields several objects. No order
// is requested from the database, and the lists keep the order in which the rows arrive.
void TableEvidence::Get(const QSqlDatabase &db, Acquisition *acquisition,
                        const QSharedPointer<Storage> &storage) const
{
    if (!acquisition || !storage) {
        qCritical().noquote() << "TableEvidence::Get requires an acquisition and a storage";
        return;
    }
    // One condition is produced for each type and joined with OR, while the names are collected in
    // the same order as bound values. Eight types give eight question marks.
    QVariantList types;
    QStringList alternatives;
    for (const QString &type : loadedTypes()) {
        types << type;
        alternatives << QStringLiteral("`%1` = ?").arg(Type);
    }
    QSqlQuery query(db);
    const QString sql = QStringLiteral("SELECT * FROM `%1` WHERE %2")
                            .arg(TableName, alternatives.join(QStringLiteral(" OR ")));
    LoadedEvidences loaded;
    if (runSelect(query, sql, types)) {
        while (query.next())
            loaded.add(readEvidence(query, db, acquisition, storage));
    } else {
        logQueryFailure(" TableEvidence::Get", query);
    }
    // The lists are set even after a failed query, and are then empty, so the acquisition does not
    // go on showing an earlier load. GetEvidences4Manager differs: it sets nothing when it fails.
    acquisition->setAllEvidences(loaded.all);
    acquisition->setEvidences(loaded.evidences);
    acquisition->setDownloads(loaded.downloads);
    acquisition->setScreenshots(loaded.screenshots);
    acquisition->setMails(loaded.mails);
    acquisition->setEvidencesArchives(loaded.archives);
}

// Fills only the evidence, mail and archive lists; the complete list, the downloads and the
// screenshots are left as they were. The setters run after both reads have succeeded, so the
// acquisition never receives half of a load.
bool TableEvidence::GetEvidences4Manager(const QSqlDatabase &db, Acquisition *acquisition,
                                         const QSharedPointer<Storage> &storage) const
{
    if (!acquisition || !storage) {
        qCritical().noquote()
            << "TableEvidence::GetEvidences4Manager requires an acquisition and a storage";
        return false;
    }
    QList<QObject *> evidences;
    QList<QObject *> mails;
    QList<QObject *> archives;
    // The archives are read only if the first step succeeded. Each object is in exactly one of the
    // three lists, so deleting their sum on failure frees each object once.
    if (!readManagerEvidences(db, acquisition, storage, &evidences, &mails)
        || !readArchives(db, acquisition, storage, &archives)) {
        // Nothing of a failed load reaches the acquisition.
        qDeleteAll(evidences + mails + archives);
        return false;
    }
    acquisition->setEvidences(evidences);
    acquisition->setMails(mails);
    acquisition->setEvidencesArchives(archives);
    return true;
}

bool TableEvidence::readManagerEvidences(const QSqlDatabase &db, Acquisition *acquisition,
                                         const QSharedPointer<Storage> &storage,
                                         QList<QObject *> *evidences,
                                         QList<QObject *> *mails) const
{
    // Two queries are needed because the outer one is still being stepped through while the inner
    // one is executed again for each id.
    QSqlQuery ids(db);
    if (!ids.exec(QStringLiteral("SELECT DISTINCT `%1` FROM `%2`").arg(Evidence_ID, TableName))) {
        logQueryFailure(" TableEvidence::GetEvidences4Manager", ids);
        return false;
    }
    QSqlQuery first(db);
    // The parentheses keep the types together. AND binds more tightly than OR, so without them the
    // id would restrict only the last type, and rows of other evidences would match. LIMIT 1 keeps
    // one row for each id, even if several files belong to it.
    const QString sql = QStringLiteral("SELECT * FROM `%1` WHERE (`%2` = ? OR `%2` = ? OR "
                                       "`%2` = ? OR `%2` = ? OR `%2` = ?) AND `%3` = ? LIMIT 1")
                            .arg(TableName, Type, Evidence_ID);
    const bool prepared = first.prepare(sql);
    const QList<Enums::EvidenceType> shown = {
        Enums::EvidenceType::Pageshot, Enums::EvidenceType::Screenshot,
        Enums::EvidenceType::Regionshot, Enums::EvidenceType::Video, Enums::EvidenceType::Mail};
    // The five types take the positions 0 to 4 and are bound once. They stay bound between
    // executions, so the loop replaces only position 5, the evidence id.
    for (int i = 0; i < shown.size(); ++i)
        first.bindValue(i, typeName(shown.at(i)));
    while (ids.next()) {
        first.bindValue(shown.size(), ids.value(0));
        // A failed prepare is noticed here, before exec could replace its error message.
        if (!prepared || !first.exec()) {
            logQueryFailure(" TableEvidence::GetEvidences4Manager equery", first);
            return false;
        }
        // An id that has only downloads or an archive matches none of the five types and is
        // skipped. The same happens to a NULL id, since a comparison with NULL matches nothing in
        // SQL.
        if (!first.next())
            continue;
        Evidence *evidence = readEvidence(first, db, acquisition, storage);
        const bool mail = LoadedEvidences::isType(evidence->type(), Enums::EvidenceType::Mail);
        (mail ? mails : evidences)->append(evidence);
    }
    // next returns false at the end of the rows and also on an error. The query's last error tells
    // the two apart, so an interrupted read is not taken for a complete one.
    return !ids.lastError().isValid();
}

// Adds one object per archive row, without reducing them to one per evidence id. When it returns
// false, the list may already hold objects, which GetEvidences4Manager then deletes.
bool TableEvidence::readArchives(const QSqlDatabase &db, Acquisition *acquisition,
                                 const QSharedPointer<Storage> &storage,
                                 QList<QObject *> *archives) const
{
    QSqlQuery query(db);
    const QString sql = QStringLiteral("SELECT * FROM `%1` WHERE `%2` = ?").arg(TableName, Type);
    if (!runSelect(query, sql, {typeName(Enums::EvidenceType::Archive)})) {
        logQueryFailure(" TableEvidence::Get", query);
        return false;
    }
    while (query.next())
        archives->append(readEvidence(query, db, acquisition, storage));
    return !query.lastError().isValid();
}

// Decides which rows Get loads; rows of any other type stay in the table unseen. A type added here
// also needs a look at LoadedEvidences, where it would count as a screenshot unless it gets a
// branch of its own.
QStringList TableEvidence::loadedTypes()
{
    QStringList types;
    for (const Enums::EvidenceType type :
         {Enums::EvidenceType::Archive, Enums::EvidenceType::Screenshot,
          Enums::EvidenceType::Mail, Enums::EvidenceType::Pageshot,
          Enums::EvidenceType::Regionshot, Enums::EvidenceType::Video,
          Enums::EvidenceType::FileDownloadAsPartOfEvidence, Enums::EvidenceType::FileDownload})
        types << typeName(type);
    return types;
}
