#include "database/acquisitionmetacollector.h"

#include "database/tableacquisitionmeta.h"
#include "session/acquisition.h"
#include "foundation/childprocessenvironment.h"
#include "session/fileinfo.h"
#include "session/hashinfo.h"
#include "session/sessioninfo.h"
#include "session/storage.h"
#include "foundation/systemvars.h"

#include <QCoreApplication>
#include <QDebug>
#include <QProcess>

namespace {

constexpr int analyserTimeoutMs = 30000;

QString translated(const char *text)
{
    return QCoreApplication::translate("AcquisitionDatabase", text);
}

QString flag(const bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

AcquisitionMetaCollector::AcquisitionMetaCollector(const TableAcquisitionMeta &names,
                                                   SessionInfo *session, Storage *storage,
                                                   Acquisition *acquisition)
    : names(names)
    , session(session)
    , storage(storage)
    , acquisition(acquisition)
    , meta(acquisition->metaValues)
{
}

void AcquisitionMetaCollector::collect(QSqlDatabase &db, const QString &captureFile,
                                       const QString &analyserPath,
                                       const QString &proxyAddress)
{
    collectIdentity();
    collectVideo(db);
    collectAddress();
    meta[names.ProxyIP] = proxyAddress;
    collectNetworkTraffic(captureFile, analyserPath);
    collectApplicationHar();
    meta[names.AcquisitionID] = acquisition->uid();
    collectNetLog();
    collectSettings();
    collectOptions();
    collectFlags();
}

void AcquisitionMetaCollector::collectIdentity()
{
    meta[names.AppVersion] = session->version();
    meta[names.AppName] = SystemVars::GetInstance()->appTitle;
    meta[names.Operator] = session->userName() + QLatin1Char(' ') + session->userSurname();
    meta[names.CreationTime] = QString::number(acquisition->startedAt().toMSecsSinceEpoch());
    meta[names.ClosureTime] = QString::number(acquisition->endedAt().toMSecsSinceEpoch());
}

void AcquisitionMetaCollector::collectVideo(QSqlDatabase &db)
{
    if (!acquisition->doVideoRecording()) {
        meta[names.VideoFolder] = translated("Video Recording was disabled");
        return;
    }
    meta[names.VideoFolder] = relativeToUser(QFileInfo(storage->MultiVideoPath()).path());
    meta[names.VideoLog] = QFileInfo(storage->VideoLogPath()).fileName();
    meta[names.VideoDuration] =
        QString::number(names.GetVideoDuration(acquisition->uid(), db));
}

// The address reads "<country> : <public address>"; an IPv6 address after the
// first colon stays whole.
void AcquisitionMetaCollector::collectAddress()
{
    const QString address = acquisition->ip();
    const qsizetype colon = address.indexOf(QLatin1Char(':'));
    meta[names.PublicIP] = colon < 0 ? QString() : address.mid(colon + 1).trimmed();
    meta[names.Country] = address.left(colon < 0 ? address.size() : colon).trimmed();
}

void AcquisitionMetaCollector::collectNetworkTraffic(const QString &captureFile,
                                                     const QString &analyserPath)
{
    if (!acquisition->doNetworkTraffic()) {
        meta[names.PCAPFilename] = translated("Network traffic was disabled");
        return;
    }
    const FileInfo capture(QFileInfo(captureFile), nullptr, false);
    const FileInfo analyser(QFileInfo(analyserPath), nullptr, false);
    meta[names.PCAPFilename] = capture.fileName();
    meta[names.PCAPFilesize] = QString::number(capture.size());
    meta[names.PCAPSha2_256] = capture.hashInfo()->sha2_256();
    meta[names.TsharkVersion] = analyserVersion(analyserPath);
    meta[names.TsharkExeSha2_256] = analyser.hashInfo()->sha2_256();

    const QFileInfo keyLog(storage->ArtifactsBrowserSSLLog());
    HashInfo keyLogHash;
    keyLogHash.load(keyLog);
    meta[names.SSLKeysFile] = keyLog.fileName();
    meta[names.SSLKeysFileFolder] = relativeToUser(keyLog.path());
    meta[names.SSLKeysFileSha2_256] = keyLogHash.sha2_256();
}

// Output lines end in "\n" here; a trailing "\r" is dropped.
QString AcquisitionMetaCollector::analyserVersion(const QString &program)
{
    QProcess process;
    process.setProcessEnvironment(ChildProcessEnvironment::sanitized());
    process.start(program, {QStringLiteral("-v")});
    process.waitForFinished(analyserTimeoutMs);
    const QString output = QString::fromUtf8(process.readAllStandardOutput());
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
    for (QString line : output.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (!line.isEmpty())
            return line;
    }
    return translated("Unknown");
}

void AcquisitionMetaCollector::collectApplicationHar()
{
    const QStringList keys = {names.ApplicationNetworkHarFilename,
                              names.ApplicationNetworkHarFilesize,
                              names.ApplicationNetworkHarSha2_256};
    clear(keys);
    if (!acquisition->doApplicationNetworkHar()) {
        meta[keys[0]] = translated("Application network HAR acquisition was disabled");
        return;
    }
    const QFileInfo har(storage->ArtifactsNetworkApplicationHarFile());
    if (!setArtifact(har, false, keys[0], keys[1], keys[2]))
        meta[keys[0]] = translated("Application network HAR acquisition was enabled, but the "
                                   "artifact was not created or could not be read");
}

void AcquisitionMetaCollector::collectNetLog()
{
    const QStringList keys = {names.ChromiumNetLogFilename, names.ChromiumNetLogFilesize,
                              names.ChromiumNetLogSha2_256};
    clear(keys);
    if (!acquisition->doChromiumNetLog())
        return;
    const QFileInfo netLog(storage->ArtifactsBrowserNetLog());
    if (!setArtifact(netLog, true, keys[0], keys[1], keys[2]))
        qWarning() << "Chromium NetLog was requested but its artifact is missing, empty or "
                      "unreadable"
                   << netLog.absoluteFilePath();
}

bool AcquisitionMetaCollector::setArtifact(const QFileInfo &file, const bool nonEmpty,
                                           const QString &nameKey, const QString &sizeKey,
                                           const QString &hashKey)
{
    if (!file.exists() || !file.isFile() || !file.isReadable() || (nonEmpty && file.size() <= 0))
        return false;
    HashInfo hash;
    if (!hash.load(file) || hash.sha2_256().isEmpty())
        return false;
    meta[nameKey] = file.fileName();
    meta[sizeKey] = QString::number(file.size());
    meta[hashKey] = hash.sha2_256();
    return true;
}

void AcquisitionMetaCollector::clear(const QStringList &keys)
{
    for (const QString &key : keys)
        meta[key] = QString();
}

QString AcquisitionMetaCollector::relativeToUser(const QString &folder) const
{
    return QString(folder).remove(storage->UserDirecotry(), Qt::CaseSensitive);
}

void AcquisitionMetaCollector::collectSettings()
{
    meta[names.UserAgent] = acquisition->userAgent();
    meta[names.Name] = acquisition->name();
    meta[names.Comment] = acquisition->comment();
    meta[names.Type] = QString::number(acquisition->type());
    meta[names.MailType] = acquisition->mailType();
    meta[names.MailServer] = acquisition->mailServer();
    meta[names.MailPort] = QString::number(acquisition->mailPort());
    meta[names.MailUser] = acquisition->mailUser();
    // The mail password is never written into the database.
    meta[names.MailPassword] = QString();
    meta[names.Corrupted] = flag(acquisition->corrupted());
    meta[names.DnsOverHttps] = QString::number(acquisition->dnsOverHttps());
    meta[names.ContentLanguage] = acquisition->contentLanguage();
    meta[names.DnsOverHttpsServers] = acquisition->dnsOverHttpsServers();
    meta[names.Device] = acquisition->device();
}

void AcquisitionMetaCollector::collectOptions()
{
    meta[names.doSysInfo] = flag(acquisition->doSysInfo());
    meta[names.doCertificates] = flag(acquisition->doCertificates());
    meta[names.doRR] = flag(acquisition->doRR());
    meta[names.doDeepCookiesCollection] = flag(acquisition->doDeepCookiesCollection());
    meta[TableAcquisitionMeta::cookieConsentAction] =
        QString::number(acquisition->cookieConsentAction());
    // Without the key the column stays NULL: readers can tell no choice was recorded.
    if (acquisition->secureDownloadRecorded())
        meta[TableAcquisitionMeta::secureDownload] = flag(acquisition->secureDownload());
    else
        meta.remove(TableAcquisitionMeta::secureDownload);
}

void AcquisitionMetaCollector::collectFlags()
{
    const Acquisition *a = acquisition;
    const QList<QPair<QString, bool>> flags = {
        {names.sendReportViaMail, a->sendReportViaMail()},
        {names.doVideoRecording, a->doVideoRecording()},
        {names.doNetworkTraffic, a->doNetworkTraffic()},
        {names.doApplicationNetworkHar, a->doApplicationNetworkHar()},
        {names.doChromiumNetLog, a->doChromiumNetLog()},
        {names.doRealtimeEvidenceTimestamp, a->doRealtimeEvidenceTimestamp()},
        {names.doWhois, a->doWhois()},
        {names.doOnlineReports, a->doOnlineReports()},
        {names.doAutomaticTests, a->doAutomaticTests()},
        {names.doExtractObjects, a->doExtractObjects()},
        {names.doAutomaticScreenshots, a->doAutomaticScreenshots()}};
    for (const auto &entry : flags)
        meta[entry.first] = flag(entry.second);
}
