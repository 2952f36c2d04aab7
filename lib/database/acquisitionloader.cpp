/*
 * Turns a row of acquisition metadata into an Acquisition object, or builds a placeholder from the
 * database file name alone when there is no usable row. For a row, fromRow sets the identity,
 * times and address text, then passes the same object through the readers for settings, options,
 * metadata values and flags, and last attaches the files. That last step builds its paths from the
 * uid, so the uid must be set first. Columns that may be absent are tested before reading where
 * absence must differ from an empty value.
 */
#include "database/acquisitionloader.h"

#include "database/tableacquisitionmeta.h"
#include "foundation/password.h"
#include "foundation/timestamp.h"
#include "session/acquisition.h"
#include "session/fileinfo.h"
#include "session/storage.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QVariant>

namespace {

// An empty time was never recorded; earlier builds wrote "0" for it.
QDateTime utcFromMilliseconds(const QVariant &value)
{
    // Going through text makes NULL, an empty string and non-numeric text all fail the conversion,
    // so each counts as not recorded.
    bool recorded = false;
    const qint64 milliseconds = value.toString().toLongLong(&recorded);
    // Gives an invalid QDateTime, which callers can tell from a real time; converting the zero
    // would show the start of 1970 instead. A stored "86400000" becomes midnight UTC one day after
    // the epoch.
    if (!recorded || milliseconds == 0)
        return {};
    return QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC);
}

// An absent column reads as the given default.
bool optionalFlag(const QSqlRecord &row, const QString &column, const bool absent)
{
    // The default covers only a missing column. A column that is present but NULL reads as false,
    // even where the default is true.
    return row.contains(column) ? row.value(column).toBool() : absent;
}

} // namespace

AcquisitionLoader::AcquisitionLoader(const TableAcquisitionMeta &names,
                                     const QSharedPointer<AcquisitionDatabase> &database,
                                     const QSharedPointer<Storage> &storage)
    : m_names(names)
    , m_database(database)
    , m_storage(storage)
{
}

// The caller receives a plain pointer to a new object that is given no parent here.
Acquisition *AcquisitionLoader::fromRow(const QSqlRecord &row) const
{
    auto *acquisition = new Acquisition();
    acquisition->database = m_database;
    acquisition->setUid(row.value(m_names.AcquisitionID).toString());
    acquisition->setStartedAt(utcFromMilliseconds(row.value(m_names.CreationTime)));
    acquisition->setEndedAt(utcFromMilliseconds(row.value(m_names.ClosureTime)));
    acquisition->setInvestigator(row.value(m_names.Operator).toString());
    const QString publicIp = row.value(m_names.PublicIP).toString();
    const QString country = row.value(m_names.Country).toString();
    // A missing column and an empty route both mean not routed. The flag decides the order and the
    // separator of the text below: with country IT and address X it gives "IT : X" when routed and
    // "X:IT" otherwise.
    const bool routed = row.contains(TableAcquisitionMeta::ProxyRoute)
                        && !row.value(TableAcquisitionMeta::ProxyRoute).toString().isEmpty();
    acquisition->setIP(routed ? country + QStringLiteral(" : ") + publicIp
                              : publicIp + QLatin1Char(':') + country);
    readSettings(row, acquisition);
    readOptions(row, acquisition);
    readMetaValues(row, acquisition);
    readFlags(row, acquisition);
    attachFiles(acquisition);
    return acquisition;
}

// Apart from the corrupted flag, columns are read without a presence test. A missing one gives an
// invalid QVariant, which converts to an empty string, 0 or false, so a row lacking some columns
// still loads without an error.
void AcquisitionLoader::readSettings(const QSqlRecord &row, Acquisition *acquisition) const
{
    acquisition->setUserAgent(row.value(m_names.UserAgent).toString());
    acquisition->setName(row.value(m_names.Name).toString());
    acquisition->setComment(row.value(m_names.Comment).toString());
    acquisition->setVersion(row.value(m_names.AppVersion).toString());
    acquisition->setType(row.value(m_names.Type).toInt());
    acquisition->setMailType(row.value(m_names.MailType).toString());
    acquisition->setMailServer(row.value(m_names.MailServer).toString());
    acquisition->setMailPort(row.value(m_names.MailPort).toInt());
    acquisition->setMailUser(row.value(m_names.MailUser).toString());
    // The column is handed over as already encrypted text; nothing is decrypted while loading.
    acquisition->mailPassword()->setEncryptedPassword(row.value(m_names.MailPassword).toString());
    acquisition->setDnsOverHttps(row.value(m_names.DnsOverHttps).toInt());
    acquisition->setDnsOverHttpsServers(row.value(m_names.DnsOverHttpsServers).toString());
    acquisition->setContentLanguage(row.value(m_names.ContentLanguage).toString());
    acquisition->setCorrupted(optionalFlag(row, m_names.Corrupted, false));
    acquisition->setDevice(row.value(m_names.Device).toString());
    acquisition->setDoSysInfo(row.value(m_names.doSysInfo).toBool());
    acquisition->setDoCertificates(row.value(m_names.doCertificates).toBool());
    acquisition->setDoRR(row.value(m_names.doRR).toBool());
}

void AcquisitionLoader::readOptions(const QSqlRecord &row, Acquisition *acquisition) const
{
    acquisition->setCookieConsentAction(
        row.value(TableAcquisitionMeta::cookieConsentAction).toInt());
    // Three outcomes are kept apart: yes, no and not recorded. optionalFlag would not do here,
    // because it turns NULL into false and so into a recorded no.
    const QVariant secureDownload = row.value(TableAcquisitionMeta::secureDownload);
    // NULL: the choice was never recorded.
    if (row.contains(TableAcquisitionMeta::secureDownload) && !secureDownload.isNull())
        acquisition->setSecureDownload(secureDownload.toBool());
    else
        acquisition->setSecureDownloadRecorded(false);
    acquisition->setDoDeepCookiesCollection(
        optionalFlag(row, m_names.doDeepCookiesCollection, false));
    acquisition->setDoApplicationNetworkHar(
        optionalFlag(row, m_names.doApplicationNetworkHar, false));
    // The one option here whose missing column reads as true; the other optional flags fall back
    // to false.
    acquisition->setDoRealtimeEvidenceTimestamp(
        optionalFlag(row, m_names.doRealtimeEvidenceTimestamp, true));
    acquisition->setDoChromiumNetLog(optionalFlag(row, m_names.doChromiumNetLog, false));
}

void AcquisitionLoader::readMetaValues(const QSqlRecord &row, Acquisition *acquisition) const
{
    const QStringList keys = {TableAcquisitionMeta::ProxyRoute,
                              TableAcquisitionMeta::DnsOverHttpsApplied,
                              m_names.PublicIP,
                              m_names.Country,
                              m_names.ProxyIP,
                              TableAcquisitionMeta::ScreenCaptureMode,
                              TableAcquisitionMeta::ScreenCaptureProcessName,
                              TableAcquisitionMeta::ScreenCaptureWindowTitle,
                              TableAcquisitionMeta::ScreenCaptureMonitorName,
                              TableAcquisitionMeta::ScreenCaptureMonitorResolution,
                              m_names.ChromiumNetLogFilename,
                              m_names.ChromiumNetLogFilesize,
                              m_names.ChromiumNetLogSha2_256,
                              m_names.ChromiumNetLogIncomplete,
                              m_names.ApplicationNetworkHarFilename,
                              m_names.ApplicationNetworkHarFilesize,
                              m_names.ApplicationNetworkHarSha2_256};
    // A key is added only when the row has its column, so a key missing from the map means a
    // missing column, while a NULL value is stored as an empty string. Public IP and country are
    // kept here as separate values, besides the joined text set in fromRow.
    for (const QString &key : keys) {
        if (row.contains(key))
            acquisition->metaValues[key] = row.value(key).toString();
    }
}

void AcquisitionLoader::readFlags(const QSqlRecord &row, Acquisition *acquisition) const
{
    acquisition->setSendReportViaMail(row.value(m_names.sendReportViaMail).toBool());
    acquisition->setDoVideoRecording(row.value(m_names.doVideoRecording).toBool());
    acquisition->setDoNetworkTraffic(row.value(m_names.doNetworkTraffic).toBool());
    acquisition->setDoWhois(row.value(m_names.doWhois).toBool());
    acquisition->setDoOnlineReports(row.value(m_names.doOnlineReports).toBool());
    acquisition->setDoAutomaticTests(row.value(m_names.doAutomaticTests).toBool());
    acquisition->setDoExtractObjects(row.value(m_names.doExtractObjects).toBool());
    acquisition->setDoAutomaticScreenshots(row.value(m_names.doAutomaticScreenshots).toBool());
}

void AcquisitionLoader::attachFiles(Acquisition *acquisition) const
{
    // Without a storage there is no case directory to build paths from, so the archive and the
    // summary are left unset.
    if (!m_storage)
        return;
    // The archive and the summary share this base path: directory "/cases/7" and uid "A-1" give
    // "/cases/7/A-1", and the summary adds its suffix to that.
    const QString base = m_storage->CaseDirecotry() + QLatin1Char('/') + acquisition->uid();
    acquisition->setArchive(new FileInfo(base, acquisition));
    acquisition->setSummary(
        new FileInfo(QFileInfo(base + FileInfo::SummarySuffix), acquisition, false));
}

// Only the file name is used and the database is not read. No archive or summary is attached, and
// settings not assigned here keep the values of a new Acquisition.
Acquisition *AcquisitionLoader::corrupted(const QString &databasePath) const
{
    auto *acquisition = new Acquisition();
    acquisition->setSecureDownloadRecorded(false);
    acquisition->database = m_database;
    const QString fileName = QFileInfo(databasePath).fileName();
    // Works on a copy because remove edits the string in place, and the uid below needs the full
    // name again. For "A-123UTC-DB.sqlite" the raw time is "123", while the uid keeps its prefix
    // and zone as "A-123UTC".
    const QString rawTime =
        QString(fileName).remove(QStringLiteral("UTC-DB.sqlite")).remove(QStringLiteral("A-"));
    acquisition->setUid(QString(fileName).remove(QStringLiteral("-DB.sqlite")));
    acquisition->setCorrupted(true);
    // The context is part of the translation lookup key, so changing it would miss translations
    // filed under this one.
    acquisition->setName(QCoreApplication::translate("AcquisitionDatabase", "Corrupted"));
    acquisition->setStartedAt(TimeStamp::FromRawUTC(rawTime));
    return acquisition;
}
