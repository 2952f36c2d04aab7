/*
 * Prepares a connection to an acquisition database and verifies that the file has the tables and
 * columns the program relies on. The static functions deal with the connection and the file as a
 * whole: foreign keys, a quick integrity probe, and journal settings for writers. The member
 * functions work on the schema through the table objects: checkReadOnly only looks, while
 * initialize creates tables and then checks a much longer column list. They return false at the
 * first failure and describe it in error, which must point to a string because it is written
 * without a null check.
 */
#include "database/acquisitionschema.h"

#include "database/tableacquisitionmeta.h"
#include "database/tablechainofcustody.h"
#include "database/tabledomain.h"
#include "database/tableevidence.h"
#include "database/tableevidencemeta.h"
#include "database/tablehistory.h"
#include "foundation/sqlcolumns.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace {

// Crash safety: writable connections run with a rollback journal (journal_mode
// DELETE) and synchronous FULL. A transaction is committed only once its journal
// is synced and deleted, so a process killed or a machine stopped mid-write
// leaves the last committed state, and the next writable opener rolls a hot
// journal back. Unlike WAL this leaves no side files beside a closed database,
// and read-only openers need no write access to the folder.
const QStringList durabilityPragmas = {QStringLiteral("PRAGMA journal_mode = DELETE"),
                                       QStringLiteral("PRAGMA synchronous = FULL")};

} // namespace

// Stores references only, so the six table objects must outlive this one.
AcquisitionSchema::AcquisitionSchema(const TableChainOfCustody &chainOfCustody,
                                     const TableDomain &domain, const TableHistory &history,
                                     const TableEvidence &evidence,
                                     const TableEvidenceMeta &evidenceMeta,
                                     const TableAcquisitionMeta &acquisitionMeta)
    : m_chainOfCustody(chainOfCustody)
    , m_domain(domain)
    , m_history(history)
    , m_evidence(evidence)
    , m_evidenceMeta(evidenceMeta)
    , m_acquisitionMeta(acquisitionMeta)
{
}

// Runs one statement whose result rows are not needed. On failure the message holds the statement
// itself, so callers need not add which one failed; on success error is left as it was.
bool AcquisitionSchema::execute(const QSqlDatabase &db, const QString &statement,
                                QString *error)
{
    QSqlQuery query(db);
    if (query.exec(statement))
        return true;
    *error = QStringLiteral("%1 failed: %2").arg(statement, query.lastError().text());
    return false;
}

bool AcquisitionSchema::enableForeignKeys(const QSqlDatabase &db, QString *error)
{
    if (!execute(db, QStringLiteral("PRAGMA foreign_keys = ON"), error))
        return false;
    QSqlQuery query(db);
    if (query.exec(QStringLiteral("PRAGMA foreign_keys")) && query.next()
        && query.value(0).toInt() == 1)
        return true;
    *error = QStringLiteral("unable to enable SQLite foreign keys: %1")
                 .arg(query.lastError().text());
    return false;
}

// quick_check skips comparing index contents with their tables, which makes it faster than
// integrity_check. The three failures have different messages: the check could not run, it gave no
// row, or it named a problem.
bool AcquisitionSchema::probeIntegrity(const QSqlDatabase &db, QString *error)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA quick_check(1)"))) {
        *error = QStringLiteral("SQLite quick_check failed to execute: %1")
                     .arg(query.lastError().text());
        return false;
    }
    if (!query.next()) {
        *error = QStringLiteral("SQLite quick_check reported: no result");
        return false;
    }
    // An intact file answers with the single row "ok"; other text is the description of the first
    // problem found and goes into the message.
    const QString answer = query.value(0).toString();
    if (answer.compare(QLatin1String("ok"), Qt::CaseInsensitive) == 0)
        return true;
    *error = QStringLiteral("SQLite quick_check reported: %1").arg(answer);
    return false;
}

// For writable connections only, since setting the journal mode can change the file. Call it
// outside a transaction: SQLite does not change these settings within one.
bool AcquisitionSchema::makeDurable(const QSqlDatabase &db, QString *error)
{
    for (const QString &pragma : durabilityPragmas) {
        if (!execute(db, pragma, error))
            return false;
    }
    return true;
}

// Asks for just seven columns in three tables, so files with older or partial layouts can still be
// read. The && chain stops at the first table that fails, and error describes that one only.
bool AcquisitionSchema::checkReadOnly(const QSqlDatabase &db, QString *error) const
{
    const QString id = SqlColumns::Id;
    return checkRequiredColumns(db, m_chainOfCustody.TableName,
                                {id, m_chainOfCustody.TimeStamp_UTC}, error)
           && checkRequiredColumns(db, m_evidence.TableName,
                                   {id, m_evidence.Event_ID, m_evidence.Type}, error)
           && checkRequiredColumns(db, m_acquisitionMeta.AcquisitionMeta,
                                   {id, m_acquisitionMeta.AcquisitionID}, error);
}

// Creation comes first, so a new file gets its tables before they are checked. A failure may leave
// some tables created, which is why the caller's transaction should be rolled back on false.
bool AcquisitionSchema::initialize(QSqlDatabase &db, QString *error) const
{
    if (!createTables(db)) {
        *error = QStringLiteral("unable to create or migrate acquisition schema");
        return false;
    }
    // Creating a table that already exists does not prove it has the expected columns, so each
    // table is compared with its full list afterwards.
    for (const auto &required : requiredColumns()) {
        if (!checkRequiredColumns(db, required.first, required.second, error))
            return false;
    }
    return true;
}

// The order matters: history is given the name of the domain table and evidence that of the chain
// of custody, so those two are created before the tables that use them. The first failure ends the
// chain and later tables are not attempted.
bool AcquisitionSchema::createTables(QSqlDatabase &db) const
{
    return m_chainOfCustody.Create(db) && m_domain.Create(db)
           && m_history.Create(db, m_domain.TableName)
           && m_evidence.Create(db, m_chainOfCustody.TableName) && m_evidenceMeta.Create(db)
           && m_acquisitionMeta.Create(db);
}

// Pairs a table name with the columns initialize insists on. Names come from the table objects, so
// a renamed column is followed here without an edit.
QList<QPair<QString, QStringList>> AcquisitionSchema::requiredColumns() const
{
    const QString id = SqlColumns::Id;
    const TableChainOfCustody &coc = m_chainOfCustody;
    const TableEvidence &ev = m_evidence;
    return {{coc.TableName,
             {id, coc.TimeStamp_UTC, coc.Event_Type, coc.Event_Description, coc.Source_IP,
              coc.Remote_IP, coc.URL, coc.Evidence_Filename, coc.Evidence_Hash_SHA2_256}},
            {ev.TableName,
             {id, ev.Evidence_ID, ev.Case_ID, ev.Acquisition_ID, ev.Event_ID,
              ev.TimeStamp_UTC, ev.Type, ev.Description, ev.FileName, ev.FilePath, ev.MD5,
              ev.SHA2_256, ev.SHA3_256, ev.URL, ev.Image, ev.Parent_Type, ev.URL2, ev.UA,
              ev.UA2, ev.Page_Title, ev.Page_Title2}},
            {m_domain.TableName, {id, m_domain.URL}},
            {m_history.TableName, {id, m_history.User_Request_Url, m_history.Domain_ID}},
            {m_evidenceMeta.EvidenceMeta, {m_evidenceMeta.Evidence_ID, m_evidenceMeta.Comment}},
            {m_acquisitionMeta.AcquisitionMeta, requiredAcquisitionMetaColumns()}};
}

// The later HAR, NetLog, cookie, secure-download, screen-capture and proxy-route
// columns are not required, so files of earlier layouts still open.
QStringList AcquisitionSchema::requiredAcquisitionMetaColumns() const
{
    const TableAcquisitionMeta &am = m_acquisitionMeta;
    // A file whose table still lacks one of these after the create step is refused by initialize.
    // Adding a name here therefore shuts out older files unless the create step also adds that
    // column to existing tables.
    return {SqlColumns::Id, am.AcquisitionID, am.AppVersion, am.AppName,
            am.Operator, am.CreationTime, am.ClosureTime, am.VideoDuration, am.VideoLog,
            am.PublicIP, am.Country, am.ProxyIP, am.DNSServer1, am.DNSServer2,
            am.PCAPFilename, am.PCAPFilesize, am.PCAPSha2_256, am.TsharkVersion,
            am.TsharkExeSha2_256, am.SSLKeysFile, am.SSLKeysFileFolder,
            am.SSLKeysFileSha2_256, am.Name, am.Comment, am.UserAgent, am.Type, am.MailType,
            am.MailServer, am.MailUser, am.MailPassword, am.MailPort, am.DnsOverHttps,
            am.DnsOverHttpsServers, am.Device, am.doSysInfo, am.doCertificates,
            am.sendReportViaMail, am.doVideoRecording, am.doNetworkTraffic, am.doWhois,
            am.doOnlineReports, am.doAutomaticTests, am.doExtractObjects,
            am.doAutomaticScreenshots, am.doRR, am.ContentLanguage, am.Corrupted};
}

// Reads the table's layout through the driver and changes nothing. Extra columns in the table are
// accepted; only absent ones count.
bool AcquisitionSchema::checkRequiredColumns(const QSqlDatabase &db, const QString &table,
                                             const QStringList &columns, QString *error)
{
    // Qt returns an empty record for a table that does not exist, so the missing table is reported
    // by itself and not as a long list of missing columns.
    const QSqlRecord record = db.record(table);
    if (record.isEmpty()) {
        *error = QStringLiteral("required table is missing or unreadable: %1").arg(table);
        return false;
    }
    // Missing names are gathered before failing, so one message shows them all: a table with only
    // A, checked for A, B and C, reports "B, C".
    QStringList missing;
    for (const QString &column : columns) {
        if (!record.contains(column))
            missing << column;
    }
    if (missing.isEmpty())
        return true;
    *error = QStringLiteral("table %1 is missing required columns: %2")
                 .arg(table, missing.join(QStringLiteral(", ")));
    return false;
}
