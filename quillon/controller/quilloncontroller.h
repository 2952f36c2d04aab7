#pragma once

#include "cases/casefiles/casefilesmodel.h"
#include "controller/batchqueue.h"
#include "controller/casetables.h"
#include "controller/commandgate.h"
#include "controller/managerservices.h"
#include "controller/managerwindow.h"
#include "controller/networkcapture.h"
#include "controller/reviewopenrequest.h"
#include "platform/devices/devicemanager.h"
#include "cases/export/evidencepackageexport.h"
#include "cases/integrity/integrityverifier.h"
#include "acquisitions/packaging/acquisitionpackagingtask.h"
#include "acquisitions/review/reviewwindowcontrol.h"
#include "acquisitions/screencapture/screencaptureselection.h"
#include "cases/tables/tableviewmodel.h"

#include "capture/osintedit.h"
#include "database/case.h"
#include "database/evidence.h"
#include "foundation/proxy.h"
#include "session/acquisition.h"
#include "session/sessioninfo.h"
#include "systemguard/acquisitionsystemguard.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRectF>
#include <QScopeGuard>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>

class BrowserRun;
class BlockChainInfo;
class CasePackageImport;
class Configuration;
class QElapsedTimer;
class QLocalSocket;
class QQmlApplicationEngine;
class Storage;
class Telemetry;
class YtDlpUpdater;

// The case manager's one controller, published to QML as `controller`:
// every action of the main window reaches native code through its slots and
// properties. It owns the tables of cases, acquisitions and evidence, the
// selection, the proxies and the objects the windows use. Everything here
// runs on the GUI thread; work on the thread pool hands its results back by
// queued calls. The members of the surface keep their order: QML and the
// interface check read them by index.
class QuillonController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList proxies READ proxies WRITE setProxies NOTIFY proxiesChanged)
    Q_PROPERTY(QString defaultI2pOutproxy READ defaultI2pOutproxy CONSTANT)
    Q_PROPERTY(bool wiresharkExist READ wiresharkExist CONSTANT)
    Q_PROPERTY(OsintEdit *osintEdit READ osintEdit CONSTANT)
    Q_PROPERTY(Proxy *noproxy READ noproxy CONSTANT)
    Q_PROPERTY(Proxy *proxy READ proxy CONSTANT)
    Q_PROPERTY(
        bool useAllProxies READ useAllProxies WRITE setUseAllProxies NOTIFY useAllProxiesChanged)
    Q_PROPERTY(
        bool canCloseCase READ canCloseCase WRITE setCanCloseCase NOTIFY canCloseCaseChanged)
    Q_PROPERTY(QString status READ status WRITE setStatus NOTIFY statusChanged)
    Q_PROPERTY(QString importError READ importError WRITE setImportError NOTIFY importErrorChanged)
    Q_PROPERTY(QString importErrorTitle READ importErrorTitle WRITE setImportErrorTitle NOTIFY
                   importErrorTitleChanged)
    Q_PROPERTY(bool importNeedPassword READ importNeedPassword WRITE setImportNeedPassword NOTIFY
                   importNeedPasswordChanged)
    Q_PROPERTY(int connectionStatus READ connectionStatus WRITE setConnectionStatus NOTIFY
                   connectionStatusChanged)
    Q_PROPERTY(QString myportal READ myportal CONSTANT)
    Q_PROPERTY(QString loadingIntro READ loadingIntro CONSTANT)
    Q_PROPERTY(QString guideAcqendPage READ guideAcqendPage WRITE setGuideAcqendPage NOTIFY
                   guideAcqendPageChanged)
    Q_PROPERTY(DeviceManager *deviceManager READ deviceManager CONSTANT)
    Q_PROPERTY(QString support READ support CONSTANT)
    Q_PROPERTY(QString cache READ cache CONSTANT)
    Q_PROPERTY(QString timeNow READ timeNow NOTIFY timeNowChanged)
    Q_PROPERTY(QString machineUniqueId READ machineUniqueId CONSTANT)
    Q_PROPERTY(QString operatingSystem READ operatingSystem CONSTANT)
    Q_PROPERTY(int acquisitionCount READ acquisitionCount CONSTANT)
    Q_PROPERTY(int evidenceCount READ evidenceCount CONSTANT)
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(QString logo READ logo CONSTANT)
    Q_PROPERTY(int caseCount READ caseCount CONSTANT)
    Q_PROPERTY(QString resolution READ resolution CONSTANT)
    Q_PROPERTY(int selectedCaseRow READ selectedCaseRow WRITE setSelectedCaseRow NOTIFY
                   selectedCaseRowChanged)
    Q_PROPERTY(int selectedAcqRow READ selectedAcqRow WRITE setSelectedAcqRow NOTIFY
                   selectedAcqRowChanged)
    Q_PROPERTY(Case *selectedCase READ selectedCase NOTIFY selectedCaseChanged)
    Q_PROPERTY(Acquisition *selectedAcquisition READ selectedAcquisition NOTIFY
                   selectedAcquisitionChanged)
    Q_PROPERTY(Evidence *selectedEvidence READ selectedEvidence NOTIFY selectedEvidenceChanged)
    Q_PROPERTY(QString selectedEvidenceComment READ selectedEvidenceComment NOTIFY
                   selectedEvidenceCommentChanged)
    Q_PROPERTY(QString selectedEvidenceCommentError READ selectedEvidenceCommentError NOTIFY
                   selectedEvidenceCommentChanged)
    Q_PROPERTY(bool reviewCleanupInProgress READ reviewCleanupInProgress NOTIFY
                   reviewCleanupInProgressChanged)
    Q_PROPERTY(bool evidenceExportInProgress READ evidenceExportInProgress NOTIFY
                   evidenceExportInProgressChanged)
    Q_PROPERTY(QObject *reviewWindowControl READ reviewWindowControl CONSTANT)
    Q_PROPERTY(CaseFilesModel *caseFiles READ caseFiles CONSTANT)
    Q_PROPERTY(IntegrityVerifier *integrity READ integrity CONSTANT)
    Q_PROPERTY(TableViewModel *caseModel READ caseModel NOTIFY caseModelChanged)

public:
    // The splash stays at least this long after construction began.
    static constexpr int SplashMinimumMs = 8000;

    QuillonController(Telemetry *telemetry, QQmlApplicationEngine *engine,
                      QSharedPointer<SessionInfo> session, Configuration *configuration,
                      const QString &automate, QObject *parent = nullptr);
    ~QuillonController() override;

    // Property reads; computed ones are read from their sources each time.
    QVariantList proxies() const;
    QString defaultI2pOutproxy() const;
    bool wiresharkExist() const { return m_capture.installed(); }
    OsintEdit *osintEdit() const { return m_services.osintEdit; }
    Proxy *noproxy() const;
    Proxy *proxy() const;
    bool useAllProxies() const;
    bool canCloseCase() const { return m_canCloseCase; }
    QString status() const { return m_status; }
    QString importError() const;
    QString importErrorTitle() const;
    bool importNeedPassword() const;
    int connectionStatus() const { return m_connectionStatus; }
    QString myportal() const;
    QString loadingIntro() const;
    QString guideAcqendPage() const { return m_guideAcqendPage; }
    DeviceManager *deviceManager() const { return m_services.deviceManager; }
    QString support() const;
    QString cache() const { return m_cache; }
    QString timeNow() const;
    QString machineUniqueId() const;
    QString operatingSystem() const;
    int acquisitionCount() const;
    int evidenceCount() const;
    QString version() const;
    QString logo() const;
    int caseCount() const;
    QString resolution() const;
    int selectedCaseRow() const;
    int selectedAcqRow() const;
    Case *selectedCase() const;
    Acquisition *selectedAcquisition() const;
    Evidence *selectedEvidence() const;
    QString selectedEvidenceComment() const;
    QString selectedEvidenceCommentError() const;
    bool reviewCleanupInProgress() const;
    bool evidenceExportInProgress() const;
    QObject *reviewWindowControl() const { return reviewControl(); }
    CaseFilesModel *caseFiles() const { return m_caseFiles; }
    IntegrityVerifier *integrity() const;
    // Null until the first data-folder load.
    TableViewModel *caseModel() const { return m_tables.cases(); }

    // Property writes: store and signal only on a change (guideAcqendPage
    // always signals).
    void setProxies(const QVariantList &proxies);
    void setUseAllProxies(bool useAllProxies);
    void setCanCloseCase(bool canCloseCase);
    void setStatus(const QString &status);
    void setImportError(const QString &importError);
    void setImportErrorTitle(const QString &importErrorTitle);
    void setImportNeedPassword(bool importNeedPassword);
    void setConnectionStatus(int connectionStatus);
    void setGuideAcqendPage(const QString &guideAcqendPage);
    void setSelectedCaseRow(int row);
    void setSelectedAcqRow(int row);

    SessionInfo *session() const { return m_services.session.data(); }
    QString automate() const { return m_automate; }
    TableViewModel *acquisitionModel() const { return m_tables.acquisitions(); }
    TableViewModel *evidenceModel() const { return m_tables.evidence(); }
    QSharedPointer<Storage> storage() const { return m_services.storage; }
    // The main window document's root object; null until it loaded.
    QObject *mainWindow() const { return m_window.document(); }

    // True refuses the request: a busy state forbids it. The caller returns at
    // once; the name only goes to the log.
    bool rejectIfBusy(const char *caller);
    // As rejectIfBusy, and also while a review's copy is being removed; that
    // refusal tells the investigator to try again shortly.
    bool rejectIfReviewCleanupRunning(const char *caller);
    // Lists the cases of the configured data folder, read on the thread pool
    // while this thread goes on processing events; silent shows no spinner and
    // leaves the tables empty.
    void LoadDataFolder(bool silent);
    // The selection as the user-input audit lines carry it.
    QJsonObject auditContext() const;

    // A web acquisition is ready: its traffic is captured while the browser
    // runs, when it asks for it; returns once the capture runs. A capture
    // still kept is stopped first. Neither argument is owned.
    void startNetworkDump(Storage *storage, Acquisition *acquisition);
    // The browser has exited or its start-up was cancelled: the capture ends.
    void releaseNetworkDump();

signals:
    void screenAcquisitionStartupFinished(Acquisition *acquisition, bool started, QString message);
    void guideAcqendPageChanged();
    void useAllProxiesChanged();
    void canCloseCaseChanged();
    void connectionStatusChanged();
    void importErrorChanged();
    void importErrorTitleChanged();
    void importNeedPasswordChanged();
    void proxiesChanged();
    void selectedAcqRowChanged();
    void statusChanged();
    void selectedAcquisitionChanged();
    void selectedEvidenceChanged();
    void selectedEvidenceCommentChanged();
    void reviewCleanupInProgressChanged();
    void evidenceExportInProgressChanged();
    void caseModelChanged();
    void selectedCaseChanged();
    void selectedCaseRowChanged();
    void timeNowChanged();

public slots:
    void endSession();
    void auditAction(QString action, QString result = QStringLiteral("requested"));
    bool hasDuplicate(QString name, QVariantList objects);
    void addProxy(QString name, QString ip, QString port, QString userName, QString password,
                  QString type, QString country, QString publicIp);
    void updateProxy(QVariant object);
    void deleteProxy(QVariant object);
    QString checkMail(QString server, QString user, QString password, QString type, int port);
    void exitNodeAcquired(bool success);
    void deleteCase(QString origin = QStringLiteral("program"));
    bool check();
    void clearProxy();
    void deleteAcquistition(QString origin = QStringLiteral("program"));
    void checkConnection();
    void checkConnectionWithParams(QString proxyIp, QString proxyPort, QString proxyUserName,
                                   QString proxyPassword, QString proxyType);
    void continueBatch(QVariant acquisition);
    void continueBatchNext();
    bool importCase(QString password);
    bool selectImportCase(QString file);
    bool checkDoH(QString servers);
    void openLogsFolder();
    void saveProxy();
    void getIP();
    void runExpander(QVariant view, QString patterns, QString tag);
    void sampleReport();
    QUrl reportPreview(int category, QVariantMap values);
    QString saveReportPreview(int category, QUrl fileUrl);
    QString openReportPreview(int category, QUrl fileUrl);
    QString reportLogoFromFile(QUrl fileUrl);
    void clearReportPreviews();
    void openDataFolder();
    QString selectFile();
    bool canDumpVideo();
    void openOsintJson();
    void changeDataFolder();
    void updateStorage();
    void openCaseDir();
    void updateCase();
    void downloadCase();
    void downloadAcquisition(QString toDir, QString password);
    void downloadEvidence(QString destination = QString(), QString password = QString(),
                          QString expectedEvidenceId = QString());
    QString setBatch(QString batch);
    void clearBatch();
    void closeCase(QString password, bool addViewer);
    void update();
    QString checkUpdate();
    void addCase(QVariant object);
    void setWindow(QVariant obj);
    void activateBrowserWindowIfAcquisitionRunning();
    void copyToClipboard(QString data);
    QString clipboardText();
    void openBchain(BlockChainInfo *item);
    void openAcuisition(QString pass);
    void openAcquisitionById(QString caseId, QString acquisitionId);
    void cancelOpenAcquisition();
    bool verifyIntegrity(bool wholeCase, QString password);
    QString getSysVar(QString var);
    bool isWin();
    void sort(QVariant model, int col);
    void startBrowser(QVariant acquisition, bool review = false);
    void startScreenAcquisition(QVariant acquisition);
    QVariantList screenCaptureSources(bool applications);
    bool configureScreenCapture(QVariant acquisition, int mode, QVariantMap source, QRectF region);
    void BrowserFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void BrowserError(QProcess::ProcessError error);
    void caseChanged(int row);
    void acquisitionChanged(int row);
    void evidenceChanged(int row);

private:
    // Core.
    // What runs now: whether a command may start.
    CommandGate *m_gate;
    void connectCommandGate();
    // Shows the refusals a person waits on; false for none.
    bool tellRefusal(CommandGate::Refusal refusal);
    void registerTypes();
    void holdSplash(const QElapsedTimer &started);
    void loadMainWindow();
    void scheduleFirstLoad();
    void onBrowserStarted();
    // The browser's process and start-up channel reach the slots of the
    // launch, its channel and its exit.
    void connectBrowserRun();
    void refreshForTimeZone();
    // Invokes a function of the main window by name (see ManagerWindow::call).
    void callWindow(const char *function, const QStringList &arguments = {}) const;
    // A status text from a pool thread, applied on this thread.
    void setStatusLater(const QString &text);

    // Audit and selection.
    QList<QObject *> loadCases(quint64 generation, QStringList *unopened);
    void showUnopenedCaseFolders(const QStringList &folders) const;
    // The three tables the window lists and the loads that fill them.
    CaseTables m_tables;
    // The rows and objects chosen in the three tables.
    class Selection *m_selection;
    void connectSelection();
    void resetSelection();
    void describeAcquisition(const Acquisition &acquisition);
    void readEvidenceComment(const Evidence &evidence, QString *comment, QString *error) const;
    void emptyAcquisitionAndEvidence();

    // Proxies.
    class SavedProxies *m_savedProxies;

    // Cases.
    // The new case the variant holds; null, with a warning, when there is
    // none or its id may not name a new case folder.
    Case *newCaseOf(const QVariant &object) const;
    // Its folder, its database and its row there; the session's case id is
    // put back. Empty when stored; else the message, and nothing is left.
    QString storeNewCase(Case *item);
    // The case's database, open on this thread; false, logged, when its file
    // is missing.
    bool openCaseDatabase(Case *item);

    // Folders, links and the clipboard.
    // Created when missing, then shown by the desktop's file manager.
    void openFolder(const QString &folder) const;
    // With the desktop's handler of the address; a failure is logged.
    void openUrl(const QUrl &url) const;

    // Integrity and the case files.
    class IntegrityRuns *m_integrityRuns;
    // The persisted verdicts as "integrityAltered" on every case and acquisition listed.
    void updateIntegrityFlags();
    // The selected case for the case files, writable only while nothing else
    // touches the case.
    void updateCaseFilesContext();
    // A case operation runs, with the case files' context, until the
    // returned guard goes; then what ran before is restored.
    [[nodiscard]] QScopeGuard<std::function<void()>> holdCaseOperation();
    // The receipt of a case file; runs on the case-file operation's thread.
    static QByteArray caseFileReceiptCallback(const QString &requestId, const QString &hash,
                                              const QString &filePath,
                                              const QString &outputBasePath);

    // Deletion.
    // The selection is what the storage paths are made of: the session's ids.
    bool selectionMatchesSession(bool withAcquisition) const;
    // Removes each path in turn; "completed" when none is left, else "incomplete".
    static QString removeAll(const QStringList &paths, int recursiveCount, const QString &reason,
                             const QString &origin);
    static QString originWord(const QString &origin);

    // Evidence export.
    bool selectionNamesEvidence(const QString &caseId, const QString &acquisitionId,
                                const QString &evidenceId) const;
    void startEvidenceExport(const QString &destination, const QString &password,
                             const QString &acquisitionId, const QString &evidenceId);
    void onEvidenceExportFinished(const EvidencePackageExport::Result &result,
                                  const QString &destination, const QString &evidenceId);

    // Review close and cleanup.
    // The cleanup is started by the review; its tests drive it directly.
    friend class TestControllerReviewCleanup;
    friend class TestCaseManagerPage;
    // Created on first use, once the browser process exists; it outlives the
    // process member, whose signals it watches.
    ReviewWindowControl *reviewControl() const;
    // Schedules the removal of the current review copy (after a review, a
    // review browser that failed to start, a cancelled extraction).
    void cleanUpAfterReview();
    void reportReviewCleanupFailure();
    mutable std::unique_ptr<ReviewWindowControl> m_reviewWindowControl;
    class ReviewCleanup *m_reviewCleanup;

    // Case closure.
    void showClosureFailure();
    // The window's side of a closed case.
    void finishClosedCase(const QString &warning);

    // Exit.
    // The test of the exit handling sets up a finished launch through it.
    friend class ExitHandlingProbe;
    // The steps of BrowserFinished and BrowserError.
    bool startupEndsWithExit(int exitCode, QProcess::ExitStatus exitStatus);
    void beginExitHandling(int exitCode, QProcess::ExitStatus exitStatus);
    void recoverWithoutDatabase();
    void sealAcquisition(int exitCode, QProcess::ExitStatus exitStatus);
    // Marked for recovery, with its message.
    void listAsRecoverable(const QString &title, const QString &text);
    void killSessionRecorders();
    void takeAcquisitionIntoSession();
    QString readErrorLog(bool *empty) const;
    QString networkCaptureNotice() const;
    void summarizeNetworkArtifacts();
    QStringList loadAcquisitionEvidence();
    void collectAcquisitionMeta(int exitCode, QProcess::ExitStatus exitStatus);
    AcquisitionPackagingTask::Result packageAcquisition(
        const QStringList &expectedPackages, Acquisition::ArchiveValidationToken *token);
    void finalizeAcquisition(const AcquisitionPackagingTask::Result &packaging,
                             const Acquisition::ArchiveValidationToken &token,
                             QString packagingMessage, bool errorLogEmpty);
    void showPackagingWarnings(const Acquisition::ArchiveValidationToken &token,
                               const QString &packagingMessage, bool errorLogEmpty);
    void endAcquisitionExit();
    // Kept corrupted and listed in the selected case, so that it can be
    // rescued or removed; nothing on disk changes.
    void markAcquisitionRecoverable();
    // The acquisition in the selected case's table, selected as if clicked.
    void listInSelectedCase(bool select);
    void endAutomation();

    // Launch.
    // False when the launch did not start; a screen target being restored
    // counts as started.
    bool tryStartBrowser(Acquisition *item, bool review, QString *failure);
    // Refuses, with its warning, a launch that may not start now.
    bool refusesLaunch(const Acquisition *acquisition);
    // True, with the message shown (a pending screen start's form shows the
    // failure itself), when the selected case's folder takes no file.
    bool refusesUnwritableCaseFolder(const Acquisition *acquisition, QString *failure);
    // The browser's environment for the launch; the acquisition becomes the
    // running one, a child of the selected case.
    QProcessEnvironment launchEnvironment(Acquisition *acquisition, bool review,
                                          const ScreenCaptureSelection &target);
    // False when no start-up server could listen.
    bool launchBrowser(QProcessEnvironment environment, bool review);
    // After the browser's end: Tor, the network capture and any recorder the
    // browser's session left are stopped.
    void stopAcquisitionHelpers();
    // Start-up channel.
    // Listens for this launch's start-up messages and names the server in the
    // environment; false when it cannot listen.
    bool prepareAcquisitionStartup(QProcessEnvironment &environment);
    bool prepareBrowserHandOff(QProcessEnvironment &environment, bool review);
    // Abandons a launch that never became an acquisition; once per launch.
    void cancelAcquisitionStartup();
    bool isScreenLaunch() const;
    void acceptStartupReady(qint64 launch, QLocalSocket *socket, const QString &location);
    bool reserveScreenStorage();
    void applyConfiguredProxyForReady(const Acquisition &acquisition);
    bool startCaptureForReady(const QPointer<Acquisition> &acquisition);
    void continueAcceptedLaunch(QLocalSocket *socket, const Acquisition &acquisition);
    void acceptStartupRecording(QLocalSocket *socket);
    void screenStartupTimedOut();
    void forgetRunningAcquisition();

    // Screen acquisitions.
    // Their test steps in where the launch and its channel call these.
    friend class ScreenStartupProbe;
    // The last look at a screen acquisition's target as its launch begins.
    enum class ScreenTargetAtLaunch {
        Ready,     // *usable holds the target for the launch's environment
        Restoring, // the launch stops; it starts again once the window is back
        Unusable,  // logged, spinner closed, *failure holds the launch's failure text
    };
    static Acquisition *acquisitionOf(const QVariant &value);
    QVariantList listCaptureSources(bool windows) const;
    ScreenTargetAtLaunch checkScreenTargetAtLaunch(Acquisition *acquisition,
                                                   ScreenCaptureSelection *usable,
                                                   QString *failure);
    static QString captureTargetUnavailableText();
    void waitForCaptureWindow(Acquisition *acquisition, const ScreenCaptureSelection &selection);
    void captureWindowRestored(bool restored, const QPointer<Acquisition> &acquisition,
                               const QPointer<Case> &caseItem);
    // Ends the pending screen start-up: the form's answer, and on a failure
    // the acquisition's parent and the manager window given back. An empty
    // message of a failure says the source could not be recorded.
    void finishScreenAcquisitionStartup(bool started, const QString &message);
    void failedScreenCleanupEnded(bool removed);
    static QString failedFilesRemainText();
    // The screen acquisition whose start-up runs and its reserved folder.
    class ScreenLaunch *m_screenLaunch;

    // Batches.
    // Their test steps in where the launch and the exit handling call these.
    friend class BatchProbe;
    // The head address a web acquisition's launch hands over; empty: no batch.
    QString batchUrl() const;
    // With every saved proxy: the head's next one becomes the configured
    // proxy, enabled and saved; none once the head went through all.
    void useNextBatchProxy();
    // An acquisition of the batch ended: the head is done (or goes again
    // through the next proxy) and the prompt for the next one shows.
    void nextBatch();
    void storeBatchProgress();
    BatchQueue m_batch;
    // Every expander run starts in a JavaScript world of its own.
    int m_expanderWorld = 1;

    // Automation.
    void startAutomation();
    Case *addAutomationCase();

    // Acquisition review.
    // The review's test reaches its waiting state directly.
    friend class TestControllerReview;
    // Selects the case and its acquisition as the window would; false when
    // either is gone, corrupted or not selectable.
    bool selectReviewTarget(const QString &caseId, const QString &acquisitionId);
    // The open request waits for the running cleanup; a second one is dropped.
    void waitForReviewCleanup(const QString &password);
    void resumeOpenAfterCleanup(QFutureWatcher<bool> *watcher, const QString &password,
                                quint64 generation, const QPointer<Case> &caseItem,
                                const QPointer<Acquisition> &acquisition);
    void showIncompleteReview(int issueCount);
    ReviewOpenRequest m_reviewOpen;

    // Case import.
    class CaseImportState *m_caseImport;
    void connectCaseImport();
    // Loaded, or something in the user folder bears its name.
    bool isCaseKnown(const CasePackageImport &import) const;
    // From the extraction on; true also when a password is wanted.
    bool importPackage(const CasePackageImport &import, const QString &password);

    // Downloads.
    // Qt's own directory dialog; empty when cancelled.
    static QString askDownloadFolder();
    // The selected acquisition's paths in the case storage.
    struct AcquisitionDownloadPaths acquisitionDownloadPaths() const;

    // Report previews.
    // Made on first use; the previews' workspace goes with it.
    class ReportPreviews *reportPreviews();
    class ReportPreviews *m_reportPreviews = nullptr;

    CaseFilesModel *m_caseFiles = nullptr;
    // What the controller and its owners work with; the storage is the last
    // load's.
    ManagerServices m_services;
    // The main window's document and the window it shows in.
    ManagerWindow m_window;
    // The browser's process, its start-up channel, its stage and what its
    // launch runs with (acquisition, start-up document, Tor); declared after
    // the review's window control, which watches that process and so
    // must outlive it.
    std::unique_ptr<BrowserRun> m_run;
    QString m_cache;
    QString m_status;
    AcquisitionSystemGuard m_systemGuard;
    int m_connectionStatus = 0;
    bool m_canCloseCase = false;
    NetworkCapture m_capture;
    QString m_guideAcqendPage;
    QString m_automate;
};
