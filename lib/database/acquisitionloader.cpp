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

QDateTime utcFromMilliseconds(const QVariant &value)
{
    return QDateTime::fromMSecsSinceEpoch(value.toString().toLongLong(), Qt::UTC);
}

// An absent column reads as the given default.
bool optionalFlag(const QSqlRecord &row, const QString &column, const bool absent)
{
    return row.contains(column) ? row.value(column).toBool() : absent;
}

} // namespace

AcquisitionLoader::AcquisitionLoader(const TableAcquisitionMeta &names,
                                     const QSharedPointer<AcquisitionDatabase> &database,
                                     const QSharedPointer<Storage> &storage)
    : names(names)
    , database(database)
    , storage(storage)
{
}

Acquisition *AcquisitionLoader::fromRow(const QSqlRecord &row) const
{
    auto *acquisition = new Acquisition();
    acquisition->database = database;
    acquisition->setUid(row.value(names.AcquisitionID).toString());
    acquisition->setStartedAt(utcFromMilliseconds(row.value(names.CreationTime)));
    acquisition->setEndedAt(utcFromMilliseconds(row.value(names.ClosureTime)));
    acquisition->setInvestigator(row.value(names.Operator).toString());
    const QString publicIp = row.value(names.PublicIP).toString();
    const QString country = row.value(names.Country).toString();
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

void AcquisitionLoader::readSettings(const QSqlRecord &row, Acquisition *acquisition) const
{
    acquisition->setUserAgent(row.value(names.UserAgent).toString());
    acquisition->setName(row.value(names.Name).toString());
    acquisition->setComment(row.value(names.Comment).toString());
    acquisition->setVersion(row.value(names.AppVersion).toString());
    acquisition->setType(row.value(names.Type).toInt());
    acquisition->setMailType(row.value(names.MailType).toString());
    acquisition->setMailServer(row.value(names.MailServer).toString());
    acquisition->setMailPort(row.value(names.MailPort).toInt());
    acquisition->setMailUser(row.value(names.MailUser).toString());
    acquisition->mailPassword()->setEncryptedPassword(row.value(names.MailPassword).toString());
    acquisition->setDnsOverHttps(row.value(names.DnsOverHttps).toInt());
    acquisition->setDnsOverHttpsServers(row.value(names.DnsOverHttpsServers).toString());
    acquisition->setContentLanguage(row.value(names.ContentLanguage).toString());
    acquisition->setCorrupted(optionalFlag(row, names.Corrupted, false));
    acquisition->setDevice(row.value(names.Device).toString());
    acquisition->setDoSysInfo(row.value(names.doSysInfo).toBool());
    acquisition->setDoCertificates(row.value(names.doCertificates).toBool());
    acquisition->setDoRR(row.value(names.doRR).toBool());
}

void AcquisitionLoader::readOptions(const QSqlRecord &row, Acquisition *acquisition) const
{
    acquisition->setCookieConsentAction(
        row.value(TableAcquisitionMeta::cookieConsentAction).toInt());
    const QVariant secureDownload = row.value(TableAcquisitionMeta::secureDownload);
    // NULL: the choice was never recorded.
    if (row.contains(TableAcquisitionMeta::secureDownload) && !secureDownload.isNull())
        acquisition->setSecureDownload(secureDownload.toBool());
    else
        acquisition->setSecureDownloadRecorded(false);
    acquisition->setDoDeepCookiesCollection(
        optionalFlag(row, names.doDeepCookiesCollection, false));
    acquisition->setDoApplicationNetworkHar(
        optionalFlag(row, names.doApplicationNetworkHar, false));
    acquisition->setDoRealtimeEvidenceTimestamp(
        optionalFlag(row, names.doRealtimeEvidenceTimestamp, true));
    acquisition->setDoChromiumNetLog(optionalFlag(row, names.doChromiumNetLog, false));
}

void AcquisitionLoader::readMetaValues(const QSqlRecord &row, Acquisition *acquisition) const
{
    const QStringList keys = {TableAcquisitionMeta::ProxyRoute,
                              names.PublicIP,
                              names.Country,
                              names.ProxyIP,
                              TableAcquisitionMeta::ScreenCaptureMode,
                              TableAcquisitionMeta::ScreenCaptureProcessName,
                              TableAcquisitionMeta::ScreenCaptureWindowTitle,
                              TableAcquisitionMeta::ScreenCaptureMonitorName,
                              TableAcquisitionMeta::ScreenCaptureMonitorResolution,
                              names.ChromiumNetLogFilename,
                              names.ChromiumNetLogFilesize,
                              names.ChromiumNetLogSha2_256,
                              names.ChromiumNetLogIncomplete,
                              names.ApplicationNetworkHarFilename,
                              names.ApplicationNetworkHarFilesize,
                              names.ApplicationNetworkHarSha2_256};
    for (const QString &key : keys) {
        if (row.contains(key))
            acquisition->metaValues[key] = row.value(key).toString();
    }
}

void AcquisitionLoader::readFlags(const QSqlRecord &row, Acquisition *acquisition) const
{
    acquisition->setSendReportViaMail(row.value(names.sendReportViaMail).toBool());
    acquisition->setDoVideoRecording(row.value(names.doVideoRecording).toBool());
    acquisition->setDoNetworkTraffic(row.value(names.doNetworkTraffic).toBool());
    acquisition->setDoWhois(row.value(names.doWhois).toBool());
    acquisition->setDoOnlineReports(row.value(names.doOnlineReports).toBool());
    acquisition->setDoAutomaticTests(row.value(names.doAutomaticTests).toBool());
    acquisition->setDoExtractObjects(row.value(names.doExtractObjects).toBool());
    acquisition->setDoAutomaticScreenshots(row.value(names.doAutomaticScreenshots).toBool());
}

void AcquisitionLoader::attachFiles(Acquisition *acquisition) const
{
    if (!storage)
        return;
    const QString base = storage->CaseDirecotry() + QLatin1Char('/') + acquisition->uid();
    acquisition->setArchive(new FileInfo(base, acquisition));
    acquisition->setSummary(
        new FileInfo(QFileInfo(base + FileInfo::SummarySuffix), acquisition, false));
}

Acquisition *AcquisitionLoader::corrupted(const QString &databasePath) const
{
    auto *acquisition = new Acquisition();
    acquisition->setSecureDownloadRecorded(false);
    acquisition->database = database;
    const QString fileName = QFileInfo(databasePath).fileName();
    const QString rawTime =
        QString(fileName).remove(QStringLiteral("UTC-DB.sqlite")).remove(QStringLiteral("A-"));
    acquisition->setUid(QString(fileName).remove(QStringLiteral("-DB.sqlite")));
    acquisition->setCorrupted(true);
    acquisition->setName(QCoreApplication::translate("AcquisitionDatabase", "Corrupted"));
    acquisition->setStartedAt(TimeStamp::FromRawUTC(rawTime));
    return acquisition;
}
