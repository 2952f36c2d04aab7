#include "storage.h"

#include "session/actionaudit.h"
#include "session/identifiers.h"
#include "session/sessioninfo.h"
#include "foundation/systemvars.h"
#include "foundation/timestamp.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

const QString Storage::archiveSuffix = QStringLiteral("-archive.zip");
const QString Storage::dbSuffix = QStringLiteral("-DB.sqlite");
const QString Storage::evidencesDir = QStringLiteral("Evidences");
const QString Storage::hashListSuffix = QStringLiteral("-hashlist.txt");
const QString Storage::reportSuffix = QStringLiteral("-report.");
const QString Storage::timelineExtension = QStringLiteral(".sqlite");

namespace {

// A file URL's path gives a drive path as "/C:/..."; a plain absolute path
// keeps its leading slash.
QString withoutDriveSlash(const QString &folder)
{
    static const QRegularExpression driveForm(QStringLiteral("^/[A-Za-z]:/"));
    return driveForm.match(folder).hasMatch() ? folder.mid(1) : folder;
}

} // namespace

Storage::Storage(SessionInfo *session, const QString &dataFolder,
                 const bool createAcquisitionTree, QObject *parent)
    : QObject(parent)
    , root(dataFolder.isEmpty() ? QDir::currentPath() : dataFolder)
    , sessionInfo(session)
{
    qDebug().noquote() << "data folder" << root;
    root = withoutDriveSlash(root);
    // Creation failures surface later, when callers check for the files.
    QDir().mkpath(UserDirecotry());
    QDir().mkpath(TempDirectory());
    if (createAcquisitionTree)
        this->createAcquisitionTree();
}

Storage::Storage(SessionInfo *session, QObject *parent)
    : QObject(parent)
    , sessionInfo(session)
{
}

QSharedPointer<Storage> Storage::frozen(const SessionIds &ids) const
{
    const QSharedPointer<SessionInfo> session = sessionInfo->frozen(ids);
    QSharedPointer<Storage> storage(new Storage(session.data()));
    storage->root = root;
    storage->m_frozenSession = session;
    return storage;
}

QSharedPointer<Storage> Storage::frozen() const
{
    return frozen(ids());
}

bool Storage::isFrozen() const
{
    return !m_frozenSession.isNull();
}

QSharedPointer<SessionInfo> Storage::frozenSession() const
{
    return m_frozenSession;
}

SessionIds Storage::ids() const
{
    return sessionInfo->ids();
}

void Storage::createAcquisitionTree() const
{
    QDir().mkpath(AcquisitionDirecotry());
    QDir().mkdir(ArtifactsSessionDirecotry());
    QDir().mkpath(PagesSourceCodeDirecotry());
    QDir().mkdir(BrowserProfileDirecotry());
    QDir().mkpath(ArtifactsNetworkTSharkDirecotry());
    QDir().mkpath(ArtifactsNetworkApplicationHarDirecotry());
}

QString Storage::Root() const
{
    return root;
}

QString Storage::DataDirecotry() const
{
    return root;
}

QString Storage::TempDirectory() const
{
    return root + QStringLiteral("/Temp");
}

QString Storage::UserDirecotry() const
{
    return root + QLatin1Char('/') + sessionInfo->userEmailForFile();
}

QString Storage::CaseDirecotry() const
{
    return UserDirecotry() + QLatin1Char('/') + sessionInfo->caseId();
}

QString Storage::CaseDirectoryOf(const QString &caseId) const
{
    return QDir(UserDirecotry()).absoluteFilePath(caseId);
}

QString Storage::CaseDbFile() const
{
    return CaseDirecotry() + QLatin1Char('/') + sessionInfo->caseId() + dbSuffix;
}

QString Storage::CaseTreeFile() const
{
    return CaseDirecotry() + QLatin1Char('/') + sessionInfo->caseId() + hashListSuffix;
}

QString Storage::CaseArchive() const
{
    return CaseDirecotry() + archiveSuffix;
}

QString Storage::CaseFinalArchive() const
{
    return CaseDirecotry() + QStringLiteral(".zip");
}

QString Storage::CaseReport(const QString &ext) const
{
    return CaseDirecotry() + reportSuffix + ext;
}

QString Storage::CaseWorkspaceDirecotry() const
{
    return CaseDirecotry() + QStringLiteral("/workspace");
}

QString Storage::AcquisitionDirecotry() const
{
    return CaseDirecotry() + QLatin1Char('/') + sessionInfo->acquisitionId();
}

QString Storage::ArtifactsBrowserDirecotry() const
{
    return AcquisitionDirecotry();
}

// R/U/C/A/A followed by the suffix.
QString Storage::acquisitionFile(const QString &suffix) const
{
    return AcquisitionDirecotry() + QLatin1Char('/') + sessionInfo->acquisitionId() + suffix;
}

QString Storage::AcquisitionDbFile() const
{
    return acquisitionFile(dbSuffix);
}

QString Storage::AcquisitionTreeFile() const
{
    return acquisitionFile(hashListSuffix);
}

QString Storage::cookiesStem() const
{
    return sessionInfo->acquisitionId() + QStringLiteral("-Cookies");
}

QString Storage::certificatesStem() const
{
    return sessionInfo->acquisitionId() + QStringLiteral("-Certificates");
}

QString Storage::AcquisitionCookiesDbFile() const
{
    return AcquisitionDirecotry() + QLatin1Char('/') + cookiesStem() + timelineExtension;
}

QString Storage::AcquisitionCertificatesDbFile() const
{
    return AcquisitionDirecotry() + QLatin1Char('/') + certificatesStem() + timelineExtension;
}

// As for the HAR: a run appends to no timeline an earlier run has sealed.
QString Storage::AcquisitionCookiesDbFileOfRun() const
{
    return fileOfRun(AcquisitionDirecotry(), cookiesStem(), timelineExtension);
}

QString Storage::AcquisitionCertificatesDbFileOfRun() const
{
    return fileOfRun(AcquisitionDirecotry(), certificatesStem(), timelineExtension);
}

QString Storage::LatestCookiesDbFile() const
{
    return latestRunFile(AcquisitionDirecotry(), cookiesStem(), timelineExtension,
                         AcquisitionCookiesDbFile());
}

QString Storage::LatestCertificatesDbFile() const
{
    return latestRunFile(AcquisitionDirecotry(), certificatesStem(), timelineExtension,
                         AcquisitionCertificatesDbFile());
}

QStringList Storage::TimelineDatabasesOfRuns() const
{
    QStringList paths{AcquisitionCookiesDbFile(), AcquisitionCertificatesDbFile()};
    for (const QString &stem : {cookiesStem(), certificatesStem()}) {
        for (const QString &name : runFiles(AcquisitionDirecotry(), stem, timelineExtension)) {
            const QString path = AcquisitionDirecotry() + QLatin1Char('/') + name;
            if (!paths.contains(path))
                paths << path;
        }
    }
    return paths;
}

QString Storage::AcquisitionErrorsFile() const
{
    return acquisitionFile(QStringLiteral(".errors.txt"));
}

QString Storage::ReportFilePath() const
{
    return acquisitionFile(reportSuffix);
}

QString Storage::MultiVideoPath() const
{
    return acquisitionFile(QStringLiteral("-Video%03d.mp4"));
}

QString Storage::VideoDevicePath() const
{
    return acquisitionFile(QStringLiteral("-Video-Device.mp4"));
}

QString Storage::VideoLogPath() const
{
    return acquisitionFile(QStringLiteral("-Video.log"));
}

QString Storage::LogFile() const
{
    return AcquisitionDirecotry() + QStringLiteral("/debug.txt");
}

QString Storage::AcquisitionArchive() const
{
    return AcquisitionDirecotry() + archiveSuffix;
}

QString Storage::AcquisitionFinalArchive() const
{
    return AcquisitionDirecotry() + QStringLiteral(".zip");
}

QString Storage::AcquisitionReport(const QString &ext) const
{
    return AcquisitionDirecotry() + reportSuffix + ext;
}

QString Storage::ArtifactsSessionDirecotry() const
{
    return AcquisitionDirecotry() + QStringLiteral("/Chain of Custody");
}

QString Storage::ActivityFile() const
{
    return ArtifactsSessionDirecotry() + QStringLiteral("/User-Activity");
}

QString Storage::ActivityHtmlFile() const
{
    return ActivityFile() + QStringLiteral(".html");
}

QString Storage::PagesSourceCodeDirecotry() const
{
    return AcquisitionDirecotry() + QStringLiteral("/Pages-Source-Code");
}

QString Storage::BrowserProfileDirecotry() const
{
    return AcquisitionDirecotry() + QStringLiteral("/Browser-Profile");
}

QString Storage::ArtifactsNetworkDirecotry() const
{
    return AcquisitionDirecotry() + QStringLiteral("/Artifacts-Network");
}

QString Storage::netLogStem() const
{
    return QStringLiteral("Chromium_NetLog_") + sessionInfo->acquisitionId();
}

// The run's start in the name: a later run on the acquisition keeps the earlier NetLogs.
QString Storage::ArtifactsBrowserNetLog() const
{
    return ArtifactsNetworkDirecotry() + QLatin1Char('/')
           + TimeStamp::ForFileName(netLogStem() + QLatin1Char('_'), sessionInfo->sessionStart())
           + QStringLiteral(".json");
}

QString Storage::LatestBrowserNetLog() const
{
    return latestRunFile(ArtifactsNetworkDirecotry(), netLogStem(), QStringLiteral(".json"),
                         ArtifactsBrowserNetLog());
}

// Names of one form sort by their time stamps, and the unstamped name of the
// earliest run sorts before them.
QString Storage::latestRunFile(const QString &folder, const QString &stem,
                               const QString &extension, const QString &fallback)
{
    const QStringList names = runFiles(folder, stem, extension);
    return names.isEmpty() ? fallback : folder + QLatin1Char('/') + names.constLast();
}

// The names of every run's file of one form in folder, earliest first.
QStringList Storage::runFiles(const QString &folder, const QString &stem, const QString &extension)
{
    const QRegularExpression runName(QRegularExpression::anchoredPattern(
        QStringLiteral("%1(_\\d{8}-\\d{9}UTC)?%2")
            .arg(QRegularExpression::escape(stem), QRegularExpression::escape(extension))));
    QStringList names = QDir(folder).entryList({stem + QLatin1Char('*') + extension}, QDir::Files);
    names = names.filter(runName);
    std::sort(names.begin(), names.end());
    return names;
}

// The first run's name while it is free, else the name with this run's start.
QString Storage::fileOfRun(const QString &folder, const QString &stem,
                           const QString &extension) const
{
    const QString first = folder + QLatin1Char('/') + stem + extension;
    if (!QFileInfo::exists(first))
        return first;
    return folder + QLatin1Char('/')
           + TimeStamp::ForFileName(stem + QLatin1Char('_'), sessionInfo->sessionStart())
           + extension;
}

QString Storage::ArtifactsBrowserSSLLog() const
{
    return ArtifactsNetworkDirecotry() + QLatin1Char('/') + sessionInfo->acquisitionId()
           + QStringLiteral(".PCAPNG-TLSKeys.log");
}

QString Storage::ArtifactsNetworkApplicationHarDirecotry() const
{
    return ArtifactsNetworkDirecotry() + QStringLiteral("/Application-HAR");
}

QString Storage::ArtifactsNetworkApplicationHarFile() const
{
    return ArtifactsNetworkApplicationHarDirecotry() + QLatin1Char('/')
           + sessionInfo->acquisitionId() + QStringLiteral(".har");
}

// A later run writes beside the earlier runs' HARs, never over them: their
// custody rows and hashes keep describing what is on disk.
QString Storage::ArtifactsNetworkApplicationHarFileOfRun() const
{
    return fileOfRun(ArtifactsNetworkApplicationHarDirecotry(), sessionInfo->acquisitionId(),
                     QStringLiteral(".har"));
}

QString Storage::LatestApplicationHar() const
{
    return latestRunFile(ArtifactsNetworkApplicationHarDirecotry(), sessionInfo->acquisitionId(),
                         QStringLiteral(".har"), ArtifactsNetworkApplicationHarFile());
}

QString Storage::ArtifactsNetworkTSharkDirecotry() const
{
    return ArtifactsNetworkDirecotry() + QStringLiteral("/Local-TShark");
}

QString Storage::ArtifactsNetworkTSharkPCAPNGFile() const
{
    return ArtifactsNetworkTSharkDirecotry() + QLatin1Char('/') + sessionInfo->acquisitionId()
           + QStringLiteral(".PCAPNG");
}

QString Storage::ArtifactsNetworkTSharkLogFile() const
{
    return ArtifactsNetworkTSharkDirecotry() + QLatin1Char('/') + sessionInfo->acquisitionId()
           + QStringLiteral(".log");
}

QString Storage::ArtifactsNetworkTSharkInjectedTLSKeys() const
{
    return ArtifactsNetworkTSharkDirecotry()
           + QStringLiteral("/Raw-Network-Traffic-with-injected-TLS-keys.PCAPNG");
}

QString Storage::EvidenceRootDirectory() const
{
    return AcquisitionDirecotry() + QLatin1Char('/') + evidencesDir;
}

QString Storage::EvidenceDirectory() const
{
    return EvidenceRootDirectory() + QLatin1Char('/') + sessionInfo->evidenceId();
}

QString Storage::VideoDirectory() const
{
    return EvidenceDirectory() + QStringLiteral("/video");
}

QString Storage::EvidenceTreeFile() const
{
    return EvidenceDirectory() + QLatin1Char('/') + sessionInfo->evidenceId() + hashListSuffix;
}

QString Storage::EvidenceArchive() const
{
    return EvidenceDirectory() + archiveSuffix;
}

QString Storage::EvidenceFinalArchive() const
{
    return EvidenceDirectory() + QStringLiteral(".zip");
}

QString Storage::EvidenceFileName(const QString &name, const Enums::SideTypes side) const
{
    return sessionInfo->evidenceId() + QLatin1Char('-') + name + sideSuffix(side)
           + QStringLiteral(".txt");
}

QString Storage::EvidenceFullFilePath(const QString &name, const Enums::SideTypes side) const
{
    return EvidenceDirectory() + QLatin1Char('/') + EvidenceFileName(name, side);
}

QString Storage::LocalEvidenceReportFileName(const QString &ext) const
{
    return sessionInfo->evidenceId() + QStringLiteral("-Evidence-Report.") + ext;
}

QString Storage::LocalEvidenceReportFullFilePath(const QString &ext) const
{
    return EvidenceDirectory() + QStringLiteral("-Evidence-Report.") + ext;
}

QString Storage::EvidenceReportFileName(const QString &ext) const
{
    return sessionInfo->evidenceId() + QStringLiteral("-Evidence-Report-Redacted.") + ext;
}

QString Storage::EvidenceReportFullFilePath(const QString &ext) const
{
    return EvidenceDirectory() + QStringLiteral("-Evidence-Report-Redacted.") + ext;
}

QString Storage::sideSuffix(const Enums::SideTypes side)
{
    switch (side) {
    case Enums::SideTypes::Left:
        return QStringLiteral("-Left");
    case Enums::SideTypes::Right:
        return QStringLiteral("-Right");
    case Enums::SideTypes::NoSide:
        break;
    }
    return QString();
}

QString Storage::typeSuffix(const Enums::EvidenceType type, const Enums::SideTypes side,
                            const bool flag)
{
    using Type = Enums::EvidenceType;
    switch (type) {
    case Type::Screenshot:
        if (flag || SystemVars::GetInstance()->appType != Enums::AppTypes::Sablonet)
            return QStringLiteral("-Screenshot");
        return QStringLiteral("-Screenshot-A4");
    case Type::Pageshot:
        return QStringLiteral("-Pageshot") + sideSuffix(side) + QLatin1Char('-');
    case Type::PageSource:
        return QStringLiteral("-PageSource") + sideSuffix(side);
    case Type::Video:
        return QStringLiteral("-Video");
    case Type::FileDownload:
    case Type::FileDownloadAsPartOfEvidence:
        return QStringLiteral("-FileDownload");
    case Type::AutoScrollPageSource:
        return QStringLiteral("-FullPageSource") + sideSuffix(side);
    case Type::Regionshot:
        return QStringLiteral("-Regionshot");
    case Type::Mail:
        return QStringLiteral("-Mail");
    default:
        return QStringLiteral("-Uknown");
    }
}

QString Storage::EvidencePath(const int index, const Enums::EvidenceType type,
                              const QString &folder, const Enums::SideTypes side,
                              const bool flag) const
{
    qDebug() << "EvidencePath" << index;
    QString target = folder.isEmpty() ? EvidenceDirectory() : folder;
    if (type == Enums::EvidenceType::FileDownloadAsPartOfEvidence)
        target += QStringLiteral("/Downloads");
    QDir().mkpath(target);
    QString path = target + QLatin1Char('/') + sessionInfo->evidenceId()
                   + typeSuffix(type, side, flag);
    if (type == Enums::EvidenceType::Pageshot)
        path += QStringLiteral("%1").arg(index + 1, 4, 10, QLatin1Char('0'));
    return path;
}

void Storage::CreateCaseFolder() const
{
    QDir().mkpath(CaseDirecotry());
}

void Storage::CreateCaseWorkspaceFolder() const
{
    QDir().mkpath(CaseWorkspaceDirecotry());
}

bool Storage::hasSafeAcquisitionFolder() const
{
    return !root.isEmpty() && Identifiers::isSafePathName(sessionInfo->userEmailForFile())
           && Identifiers::isSafePathName(sessionInfo->caseId())
           && Identifiers::isSafePathName(sessionInfo->acquisitionId());
}

void Storage::Erase() const
{
    // A name taken from the session must not lead the removal out of the case
    // folder, and an unset data folder would root the path at "/".
    if (!hasSafeAcquisitionFolder()) {
        qCritical().noquote() << "Storage::Erase refused unsafe acquisition folder"
                              << AcquisitionDirecotry();
        return;
    }
    removeStorageArtifact(AcquisitionDirecotry(), QStringLiteral("Storage::Erase"), true,
                          QStringLiteral("program"));
}
