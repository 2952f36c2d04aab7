#include "tableacquisitionmeta.h"

#include "database/norvaqsqldatabase.h"
#include "foundation/sqlquerywrapper.h"
#include "foundation/sqlcolumns.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlRecord>

const QString TableAcquisitionMeta::cookieConsentAction = QStringLiteral("cookieConsentAction");
const QString TableAcquisitionMeta::secureDownload = QStringLiteral("secureDownload");
const QString TableAcquisitionMeta::ScreenCaptureMode = QStringLiteral("ScreenCaptureMode");
const QString TableAcquisitionMeta::ScreenCaptureProcessName =
    QStringLiteral("ScreenCaptureProcessName");
const QString TableAcquisitionMeta::ScreenCaptureWindowTitle =
    QStringLiteral("ScreenCaptureWindowTitle");
const QString TableAcquisitionMeta::ScreenCaptureMonitorName =
    QStringLiteral("ScreenCaptureMonitorName");
const QString TableAcquisitionMeta::ScreenCaptureMonitorResolution =
    QStringLiteral("ScreenCaptureMonitorResolution");
const QString TableAcquisitionMeta::ProxyRoute = QStringLiteral("ProxyRoute");
const QString TableAcquisitionMeta::DnsOverHttpsApplied = QStringLiteral("DnsOverHttpsApplied");

namespace {

const QString Text = QStringLiteral("text");
const QString Integer = QStringLiteral("INTEGER");
const QString FlagOff = QStringLiteral("INTEGER NOT NULL DEFAULT 0");
const QString FlagOn = QStringLiteral("INTEGER NOT NULL DEFAULT 1");

// Decimal text as an integer; 0 when absent or not a number.
qlonglong integerValue(const QString &text)
{
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok, 10);
    return ok ? value : 0;
}

QVariant nullText()
{
    return QVariant(QMetaType::fromType<QString>());
}

bool prepareBound(QSqlQuery &query, const QString &statement, const QVariantList &values)
{
    if (!query.prepare(statement))
        return false;
    for (const QVariant &value : values)
        query.addBindValue(value);
    return true;
}

bool runBound(QSqlQuery &query, const QString &statement, const QVariantList &values)
{
    return prepareBound(query, statement, values) && query.exec();
}

} // namespace

bool TableAcquisitionMeta::Create(QSqlDatabase &db) const
{
    QStringList columns;
    for (const Column &column : schema())
        columns << QStringLiteral("`%1` %2").arg(column.name, column.type);
    const QString statement = QStringLiteral("CREATE TABLE IF NOT EXISTS `%1` (%2)")
                                  .arg(AcquisitionMeta, columns.join(QStringLiteral(", ")));
    SqlQueryWrapper wrapper(db);
    if (!wrapper.query.exec(statement)) {
        qCritical().noquote().nospace() << "Meta::Create " << wrapper.query.lastError().text();
        return false;
    }
    return true;
}

// The 66 columns in the order of the stored format.
QList<TableAcquisitionMeta::Column> TableAcquisitionMeta::schema() const
{
    return {{SqlColumns::Id, QStringLiteral("INTEGER PRIMARY KEY")},
            {AcquisitionID, Text}, {AppVersion, Text}, {AppName, Text}, {Operator, Text},
            {CreationTime, Integer}, {ClosureTime, Integer}, {VideoDuration, Integer},
            {VideoLog, Text}, {PublicIP, Text}, {Country, Text}, {ProxyIP, Text},
            {DNSServer1, Text}, {DNSServer2, Text}, {PCAPFilename, Text},
            {PCAPFilesize, Text}, {PCAPSha2_256, Text}, {TsharkVersion, Text},
            {TsharkExeSha2_256, Text}, {SSLKeysFile, Text}, {SSLKeysFileFolder, Text},
            {SSLKeysFileSha2_256, Text}, {Name, Text}, {Comment, Text}, {UserAgent, Text},
            {Type, Integer}, {MailType, Text}, {MailServer, Text}, {MailUser, Text},
            {MailPassword, Text}, {MailPort, Integer}, {DnsOverHttps, Integer},
            {DnsOverHttpsServers, Text}, {Device, Text}, {doSysInfo, Integer},
            {doCertificates, Integer}, {sendReportViaMail, Integer},
            {doVideoRecording, Integer}, {doNetworkTraffic, Integer}, {doWhois, Integer},
            {doOnlineReports, Integer}, {doAutomaticTests, Integer},
            {doExtractObjects, Integer}, {doAutomaticScreenshots, Integer}, {doRR, Integer},
            {ContentLanguage, Text}, {Corrupted, Integer}, {doDeepCookiesCollection, FlagOff},
            {doApplicationNetworkHar, FlagOff}, {ApplicationNetworkHarFilename, Text},
            {ApplicationNetworkHarFilesize, Text}, {ApplicationNetworkHarSha2_256, Text},
            {doRealtimeEvidenceTimestamp, FlagOn}, {cookieConsentAction, FlagOff},
            {doChromiumNetLog, FlagOff}, {ChromiumNetLogFilename, Text},
            {ChromiumNetLogFilesize, Text}, {ChromiumNetLogSha2_256, Text},
            {ChromiumNetLogIncomplete, FlagOff}, {secureDownload, Integer},
            {ScreenCaptureMode, Text}, {ScreenCaptureProcessName, Text},
            {ScreenCaptureWindowTitle, Text}, {ScreenCaptureMonitorName, Text},
            {ScreenCaptureMonitorResolution, Text}, {ProxyRoute, Text}};
}

QStringList TableAcquisitionMeta::mainUpdateColumns() const
{
    return {AppVersion, AppName, Operator, CreationTime, ClosureTime, VideoLog, PublicIP,
            Country, ProxyIP, DNSServer1, DNSServer2, PCAPFilename, PCAPFilesize,
            PCAPSha2_256, TsharkVersion, TsharkExeSha2_256, SSLKeysFile, SSLKeysFileFolder,
            SSLKeysFileSha2_256, Name, Comment, UserAgent, Type, MailType, MailServer,
            MailUser, MailPassword, MailPort, DnsOverHttps, DnsOverHttpsServers, Device,
            doSysInfo, doCertificates, sendReportViaMail, doVideoRecording, doNetworkTraffic,
            doWhois, doOnlineReports, doAutomaticTests, doExtractObjects,
            doAutomaticScreenshots, doRR, ContentLanguage, Corrupted};
}

// Columns whose map text is bound as a number (main update and optional updates).
QStringList TableAcquisitionMeta::integerColumns() const
{
    return {Type, MailPort, DnsOverHttps, doSysInfo, doCertificates, sendReportViaMail,
            doVideoRecording, doNetworkTraffic, doWhois, doOnlineReports, doAutomaticTests,
            doExtractObjects, doAutomaticScreenshots, doRR, doDeepCookiesCollection,
            cookieConsentAction, secureDownload, doApplicationNetworkHar, doChromiumNetLog,
            ChromiumNetLogIncomplete, doRealtimeEvidenceTimestamp};
}

// Columns that older databases may lack; written only when present in file and map.
QStringList TableAcquisitionMeta::optionalColumns() const
{
    return {doDeepCookiesCollection, cookieConsentAction, secureDownload, ScreenCaptureMode,
            ProxyRoute, ScreenCaptureProcessName, ScreenCaptureWindowTitle,
            ScreenCaptureMonitorName, ScreenCaptureMonitorResolution, doApplicationNetworkHar,
            ApplicationNetworkHarFilename, ApplicationNetworkHarFilesize,
            ApplicationNetworkHarSha2_256, doChromiumNetLog, ChromiumNetLogFilename,
            ChromiumNetLogFilesize, ChromiumNetLogSha2_256, ChromiumNetLogIncomplete,
            doRealtimeEvidenceTimestamp};
}

QString TableAcquisitionMeta::mainUpdateStatement() const
{
    QStringList assignments;
    for (const QString &column : mainUpdateColumns())
        assignments << column + QStringLiteral(" = ?");
    return QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
        .arg(AcquisitionMeta, assignments.join(QStringLiteral(", ")), AcquisitionID);
}

// The mail password is never written to the database, whatever the map holds.
QVariant TableAcquisitionMeta::boundValue(const QString &column,
                                          const QMap<QString, QString> &meta) const
{
    if (column == MailPassword)
        return nullText();
    if (integerColumns().contains(column))
        return integerValue(meta.value(column));
    return meta.contains(column) ? QVariant(meta.value(column)) : nullText();
}

// The selecting value; a map without an id binds NULL, which matches no row.
QVariant TableAcquisitionMeta::selector(const QMap<QString, QString> &meta) const
{
    return meta.contains(AcquisitionID) ? QVariant(meta.value(AcquisitionID)) : nullText();
}

int TableAcquisitionMeta::AddMetaToDb(const QMap<QString, QString> &meta,
                                      NorvaQSqlDatabase *db) const
{
    if (!db) {
        qCritical() << "TableAcquisitionMeta::AddMetaToDb database is null";
        return 0;
    }
    int rows = 0;
    QString error;
    const bool written = db->runTransaction(
        QStringLiteral("TableAcquisitionMeta::AddMetaToDb"),
        [this, &meta, &rows](QSqlDatabase &handle, QString *operationError) {
            return runMainUpdate(handle, meta, &rows, operationError)
                   && runOptionalUpdates(handle, meta, operationError);
        },
        &error);
    if (!written) {
        qCritical().noquote() << "TableAcquisitionMeta::AddMetaToDb" << error;
        return 0;
    }
    return rows;
}

bool TableAcquisitionMeta::runMainUpdate(QSqlDatabase &db, const QMap<QString, QString> &meta,
                                         int *rows, QString *error) const
{
    const QString statement = mainUpdateStatement();
    SqlQueryWrapper wrapper(db);
    QSqlQuery &query = wrapper.query;
    QVariantList values;
    for (const QString &column : mainUpdateColumns())
        values << boundValue(column, meta);
    values << selector(meta);
    if (!prepareBound(query, statement, values)) {
        *error = query.lastError().text();
        return false;
    }
    if (!query.exec()) {
        *error = query.lastError().text();
        QMap<QString, QString> shown = meta;
        shown.remove(MailPassword);
        qCritical().noquote().nospace() << "Meta::Add " << *error << " " << shown << " "
                                        << statement;
        return false;
    }
    *rows = query.numRowsAffected();
    qInfo().noquote().nospace() << "Meta::Add success " << *rows;
    return true;
}

bool TableAcquisitionMeta::runOptionalUpdates(QSqlDatabase &db,
                                              const QMap<QString, QString> &meta,
                                              QString *error) const
{
    const QSqlRecord present = db.record(AcquisitionMeta);
    for (const QString &column : optionalColumns()) {
        if (!present.contains(column) || !meta.contains(column))
            continue;
        const QString statement = QStringLiteral("UPDATE `%1` SET `%2` = ? WHERE `%3` = ?")
                                      .arg(AcquisitionMeta, column, AcquisitionID);
        SqlQueryWrapper wrapper(db);
        QSqlQuery &query = wrapper.query;
        if (!prepareBound(query, statement, {boundValue(column, meta), selector(meta)})) {
            *error = query.lastError().text();
            return false;
        }
        if (!query.exec()) {
            *error = query.lastError().text();
            qCritical().noquote() << "Meta::Add optional acquisition metadata" << column << *error
                                  << statement;
            return false;
        }
    }
    return true;
}

void TableAcquisitionMeta::AddVideoDuration(const QString &acquisitionId,
                                            const unsigned int &duration,
                                            NorvaQSqlDatabase *db) const
{
    if (!db) {
        qCritical() << "TableAcquisitionMeta::AddVideoDuration database is null";
        return;
    }
    const QString statement =
        QStringLiteral("INSERT INTO `%1` (`%2`, `%3`, `%4`) VALUES (NULL, ?, ?)")
            .arg(AcquisitionMeta, SqlColumns::Id, AcquisitionID, VideoDuration);
    QString error;
    const bool written = db->runTransaction(
        QStringLiteral("TableAcquisitionMeta::AddVideoDuration"),
        [&](QSqlDatabase &handle, QString *operationError) {
            SqlQueryWrapper wrapper(handle);
            if (runBound(wrapper.query, statement,
                         {acquisitionId, static_cast<qlonglong>(duration)}))
                return true;
            *operationError = wrapper.query.lastError().text();
            return false;
        },
        &error);
    if (!written)
        qCritical().noquote() << "TableAcquisitionMeta::AddVideoDuration" << error;
}

int TableAcquisitionMeta::GetVideoDuration(const QString &acquisitionId, QSqlDatabase &db) const
{
    const QString statement = QStringLiteral("SELECT `%1` FROM `%2` WHERE `%3` = ?")
                                  .arg(VideoDuration, AcquisitionMeta, AcquisitionID);
    SqlQueryWrapper wrapper(db);
    QSqlQuery &query = wrapper.query;
    if (!runBound(query, statement, {acquisitionId})) {
        qCritical().noquote().nospace() << "Meta::GetVideoDuration " << query.lastError().text()
                                        << " " << statement;
        return 0;
    }
    return query.next() ? query.value(0).toInt() : 0;
}

bool TableAcquisitionMeta::AddCorrupted(const QString &acquisitionId, const QString &name,
                                        NorvaQSqlDatabase *db) const
{
    if (!db || acquisitionId.trimmed().isEmpty()) {
        qCritical() << "TableAcquisitionMeta::AddCorrupted requires a database and acquisition ID";
        return false;
    }
    QString error;
    const bool written = db->runTransaction(
        QStringLiteral("TableAcquisitionMeta::AddCorrupted"),
        [&](QSqlDatabase &handle, QString *operationError) {
            return writeCorrupted(handle, acquisitionId, name, operationError);
        },
        &error);
    if (!written)
        qCritical().noquote() << "TableAcquisitionMeta::AddCorrupted" << error;
    return written;
}

bool TableAcquisitionMeta::writeCorrupted(QSqlDatabase &db, const QString &acquisitionId,
                                          const QString &name, QString *error) const
{
    SqlQueryWrapper lookup(db);
    if (!runBound(lookup.query,
                  QStringLiteral("SELECT 1 FROM `%1` WHERE `%2` = ?")
                      .arg(AcquisitionMeta, AcquisitionID),
                  {acquisitionId})) {
        *error = lookup.query.lastError().text();
        return false;
    }
    const bool exists = lookup.query.next();
    if (!exists && lookup.query.lastError().isValid()) {
        *error = lookup.query.lastError().text();
        return false;
    }
    const QString statement =
        exists ? QStringLiteral("UPDATE `%1` SET `%2` = ?, `%3` = 1 WHERE `%4` = ?")
               : QStringLiteral("INSERT INTO `%1` (`%2`, `%3`, `%4`) VALUES (?, 1, ?)");
    SqlQueryWrapper write(db);
    if (!runBound(write.query, statement.arg(AcquisitionMeta, Name, Corrupted, AcquisitionID),
                  {name, acquisitionId})) {
        *error = write.query.lastError().text();
        return false;
    }
    if (write.query.numRowsAffected() <= 0) {
        *error = QStringLiteral("corrupted state was not written for %1").arg(acquisitionId);
        return false;
    }
    return true;
}

bool TableAcquisitionMeta::SetDnsOverHttpsApplied(const QString &acquisitionId, bool applied,
                                                  NorvaQSqlDatabase *db) const
{
    if (!db || acquisitionId.trimmed().isEmpty()) {
        qCritical() << "TableAcquisitionMeta::SetDnsOverHttpsApplied requires a database and "
                       "acquisition ID";
        return false;
    }
    QString error;
    const bool written = db->runTransaction(
        QStringLiteral("TableAcquisitionMeta::SetDnsOverHttpsApplied"),
        [&](QSqlDatabase &handle, QString *operationError) {
            return writeDnsOverHttpsApplied(handle, acquisitionId, applied, operationError);
        },
        &error);
    if (!written)
        qCritical().noquote() << "TableAcquisitionMeta::SetDnsOverHttpsApplied" << error;
    return written;
}

// Tables of files made before the column existed get it here; readers test
// for its presence.
bool TableAcquisitionMeta::writeDnsOverHttpsApplied(QSqlDatabase &db,
                                                    const QString &acquisitionId, bool applied,
                                                    QString *error) const
{
    if (!db.record(AcquisitionMeta).contains(DnsOverHttpsApplied)) {
        SqlQueryWrapper alter(db);
        if (!alter.query.exec(QStringLiteral("ALTER TABLE `%1` ADD COLUMN `%2` %3")
                                  .arg(AcquisitionMeta, DnsOverHttpsApplied, Integer))) {
            *error = alter.query.lastError().text();
            return false;
        }
    }
    SqlQueryWrapper write(db);
    if (!runBound(write.query,
                  QStringLiteral("UPDATE `%1` SET `%2` = ? WHERE `%3` = ?")
                      .arg(AcquisitionMeta, DnsOverHttpsApplied, AcquisitionID),
                  {applied ? 1 : 0, acquisitionId})) {
        *error = write.query.lastError().text();
        return false;
    }
    if (write.query.numRowsAffected() <= 0) {
        *error = QStringLiteral("no acquisition metadata row for %1").arg(acquisitionId);
        return false;
    }
    return true;
}
