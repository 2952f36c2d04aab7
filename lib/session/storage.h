#pragma once

#include "norvalib_global.h"
#include "foundation/enums.h"
#include "session/sessionids.h"

#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

class SessionInfo;

// The single definition of the folder layout of a user's cases, acquisitions
// and evidence under the data folder. Every path is derived anew from the
// session's current identifiers; the session must outlive the storage. A
// frozen storage owns a frozen session: its paths are those of the ids it was
// made with, which is what work on another thread is handed.
class NORVALIB_EXPORT Storage : public QObject
{
    Q_OBJECT

public:
    static const QString archiveSuffix;
    static const QString dbSuffix;
    static const QString evidencesDir;
    static const QString hashListSuffix;
    static const QString reportSuffix;
    static const QString timelineExtension;

    // An empty data folder means the current folder. Creates the user and
    // temporary folders, and the acquisition tree when asked.
    Storage(SessionInfo *session, const QString &dataFolder, const bool createAcquisitionTree,
            QObject *parent = nullptr);
    // Leaves the data folder empty and creates nothing.
    explicit Storage(SessionInfo *session, QObject *parent = nullptr);

    // The same data folder over a frozen copy of the session with these ids
    // (the current ones when none are given). Creates nothing. Over a live
    // session only on that session's thread; a frozen storage may be frozen
    // again anywhere.
    QSharedPointer<Storage> frozen(const SessionIds &ids) const;
    QSharedPointer<Storage> frozen() const;
    bool isFrozen() const;
    // The frozen session of a frozen storage; null for one over a live session.
    QSharedPointer<SessionInfo> frozenSession() const;
    SessionIds ids() const;

    QString Root() const;
    QString DataDirecotry() const;
    QString TempDirectory() const;
    QString UserDirecotry() const;

    QString CaseDirecotry() const;
    // The folder of any case of the user, whatever case the session holds.
    QString CaseDirectoryOf(const QString &caseId) const;
    QString CaseDbFile() const;
    QString CaseTreeFile() const;
    QString CaseArchive() const;
    QString CaseFinalArchive() const;
    QString CaseReport(const QString &ext) const;
    QString CaseWorkspaceDirecotry() const;

    QString AcquisitionDirecotry() const;
    QString ArtifactsBrowserDirecotry() const;
    QString AcquisitionDbFile() const;
    QString AcquisitionTreeFile() const;
    // The cookie and TLS certificate timelines, as the first run writes them.
    QString AcquisitionCookiesDbFile() const;
    QString AcquisitionCertificatesDbFile() const;
    // Where this run writes them: the first run's names, or beside an earlier
    // run's with this run's start in the name. Asked once, at the start.
    QString AcquisitionCookiesDbFileOfRun() const;
    QString AcquisitionCertificatesDbFileOfRun() const;
    // The timelines of the acquisition's latest run; the first run's names when there is none.
    QString LatestCookiesDbFile() const;
    QString LatestCertificatesDbFile() const;
    // Every run's cookie and certificate timeline, and the first run's names.
    QStringList TimelineDatabasesOfRuns() const;
    QString AcquisitionErrorsFile() const;
    // The caller appends the extension.
    QString ReportFilePath() const;
    // Numbered-segment pattern for the recorder.
    QString MultiVideoPath() const;
    QString VideoDevicePath() const;
    QString VideoLogPath() const;
    QString LogFile() const;
    QString AcquisitionArchive() const;
    QString AcquisitionFinalArchive() const;
    QString AcquisitionReport(const QString &ext) const;

    QString ArtifactsSessionDirecotry() const;
    QString ActivityFile() const;
    QString ActivityHtmlFile() const;
    QString PagesSourceCodeDirecotry() const;
    QString BrowserProfileDirecotry() const;
    QString ArtifactsNetworkDirecotry() const;
    // This run's NetLog.
    QString ArtifactsBrowserNetLog() const;
    // The NetLog of the acquisition's latest run; this run's when there is none.
    QString LatestBrowserNetLog() const;
    QString ArtifactsBrowserSSLLog() const;
    QString ArtifactsNetworkApplicationHarDirecotry() const;
    // The acquisition's HAR, as its first run writes it.
    QString ArtifactsNetworkApplicationHarFile() const;
    // Where this run writes its HAR: the first run's name, or beside an
    // earlier run's with this run's start in the name. Asked once, at the start.
    QString ArtifactsNetworkApplicationHarFileOfRun() const;
    // The HAR of the acquisition's latest run; the first run's name when there is none.
    QString LatestApplicationHar() const;
    QString ArtifactsNetworkTSharkDirecotry() const;
    QString ArtifactsNetworkTSharkPCAPNGFile() const;
    QString ArtifactsNetworkTSharkLogFile() const;
    QString ArtifactsNetworkTSharkInjectedTLSKeys() const;

    QString EvidenceRootDirectory() const;
    QString EvidenceDirectory() const;
    QString VideoDirectory() const;
    QString EvidenceTreeFile() const;
    QString EvidenceArchive() const;
    QString EvidenceFinalArchive() const;
    // A file name, no folder.
    QString EvidenceFileName(const QString &name, const Enums::SideTypes side) const;
    QString EvidenceFullFilePath(const QString &name, const Enums::SideTypes side) const;
    QString LocalEvidenceReportFileName(const QString &ext) const;
    QString LocalEvidenceReportFullFilePath(const QString &ext) const;
    QString EvidenceReportFileName(const QString &ext) const;
    QString EvidenceReportFullFilePath(const QString &ext) const;
    // Path of a new evidence file without its extension; creates its folder
    // (the evidence folder when folder is empty). The flag selects the plain
    // screenshot name.
    QString EvidencePath(const int index, const Enums::EvidenceType type, const QString &folder,
                         const Enums::SideTypes side, const bool flag) const;

    void CreateCaseFolder() const;
    void CreateCaseWorkspaceFolder() const;
    // Removes the acquisition folder with its content, audited. Refused, with
    // nothing removed, when the data folder is not set or a folder name taken
    // from the session could leave the case folder.
    void Erase() const;

    // The data folder is set and the user folder, case and acquisition names
    // are each one safe path component, so the acquisition folder lies inside its
    // case folder. Whatever packs or removes that folder checks this first.
    bool hasSafeAcquisitionFolder() const;

private:
    static QString sideSuffix(const Enums::SideTypes side);
    static QString typeSuffix(const Enums::EvidenceType type, const Enums::SideTypes side,
                              const bool flag);
    QString acquisitionFile(const QString &suffix) const;
    QString netLogStem() const;
    static QString latestRunFile(const QString &folder, const QString &stem,
                                 const QString &extension, const QString &fallback);
    static QStringList runFiles(const QString &folder, const QString &stem,
                                const QString &extension);
    QString fileOfRun(const QString &folder, const QString &stem, const QString &extension) const;
    QString cookiesStem() const;
    QString certificatesStem() const;
    void createAcquisitionTree() const;

    QString root;
    SessionInfo *sessionInfo = nullptr;
    // Set only in a frozen storage, which keeps its session alive.
    QSharedPointer<SessionInfo> m_frozenSession;
};
