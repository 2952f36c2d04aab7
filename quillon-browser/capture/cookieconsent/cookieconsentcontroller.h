#pragma once

#include "enginebridge/engineframe.h"
#include "rulepackage/consentrulepackage.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

#include <functional>

class QQuickWebEngineView;

// The automatic cookie consent of a web acquisition: it recognises the consent
// dialog of each page in the attached views with the session's frozen rule
// package and clicks the one accept-all or reject-all control the package
// names, at most once per dialog. Capture preparation asks it whether consent
// handling has settled. A TikTok search that ends without a dialog is followed
// by a late, read-only diagnostic of the page. GUI thread only.
class CookieConsentController : public QObject
{
    Q_OBJECT

public:
    static constexpr int AcceptAll = 1;
    static constexpr int RejectAll = 2;
    static constexpr quint32 ScriptWorld = 103;
    static constexpr int TickMs = 200;
    static constexpr int SearchBudgetMs = 5000;
    static constexpr int TikTokSearchBudgetMs = 10000;
    static constexpr int PageHandlingMs = 10000;
    static constexpr int HandlingTimeoutMs = 11000;
    static constexpr int MaximumLateDiagnostics = 8;
    static constexpr int LateSnapshotWatchdogMs = 2000;
    static constexpr int LateSampleCount = 3;

    // action: 1 accepts all, 2 rejects all, anything else disables the
    // controller. hostAttemptLimits: 1 turns the per-host attempt limits on.
    // The package is loaded here, once for the whole session.
    CookieConsentController(int action, QObject *parent,
                            ConsentRulePackage::Locations directories, int hostAttemptLimits);
    ~CookieConsentController() override;

    // Prepares a QML web view once; later calls for the same view do nothing.
    void attachView(QObject *view);
    // True while a view loads or a view's host has an active attempt; starts
    // the search where it is due.
    bool isBusy(const QList<QQuickWebEngineView *> &views);
    // True when a view's host has an active attempt or an unreported failure;
    // starts the search where it is due.
    bool needsSettleWait(const QList<QQuickWebEngineView *> &views);
    // Calls done exactly once: true when every awaited host finished successfully.
    void waitUntilSettled(const QList<QQuickWebEngineView *> &views,
                          std::function<void(bool)> done);
    // Ends every attempt and diagnostic and detaches every view; once.
    void shutdown();

    static bool isFacebookHost(const QString &host);
    static bool isTikTokHost(const QString &host);
    // The lower-case host of an http(s) URL; empty for every other scheme.
    static QString consentHostOf(const QUrl &url);

signals:
    void clicked(QUrl url, QString rule, QString action, QString selector, QString userAgent);
    void hostFinished(QString host, bool success);

private:
    struct FrameState
    {
        EngineFrame frame;
        QUrl url;
        bool ready = false;
        bool pending = false;
        bool unavailable = false;
        qint64 generation = 0;
    };

    struct Attempt
    {
        ~Attempt();

        QString host;
        QString token;
        QString key;
        QPointer<QQuickWebEngineView> view;
        QUrl url;
        QList<FrameState> frames;
        QPointer<QTimer> timer; // owned by the controller
        QElapsedTimer elapsed;
        int selectedFrame = -1;
        int searchDeadlineMs = 0;
        int clicks = 0;
        QSet<QString> reportedMatchErrors;
        bool finished = false;
        qint64 detectedAtMs = 0;
        qint64 viewGeneration = 0;
    };

    struct ClickContext
    {
        QString host;
        QUrl url;
        QPointer<QQuickWebEngineView> view;
        bool detected = false;
        int sequence = 0;
        QString userAgent;
    };

    struct LateDiagnostic
    {
        QPointer<QQuickWebEngineView> view;
        QString host;
        QString packageVersion;
        QUrl url;
        QElapsedTimer elapsed;
        qint64 viewGeneration = 0;
        int searchDeadlineMs = 0;
        bool ended = false;
        QList<QPointer<QTimer>> timers; // owned by the controller
        QSet<int> pendingSamples;
        QSet<int> completedSamples;
    };

    using AttemptPointer = QSharedPointer<Attempt>;
    using DiagnosticPointer = QSharedPointer<LateDiagnostic>;

    // Construction.
    void loadPackage(ConsentRulePackage::Locations directories);
    static QString newToken();
    static QString userAgentOf(QQuickWebEngineView *view);

    // Attempts.
    void startHostSearch(QQuickWebEngineView *view);
    bool passesDocumentGuards(QQuickWebEngineView *view, const QString &host, bool deduplicate);
    void refuseWithoutPackage(const QString &host);
    AttemptPointer createAttempt(QQuickWebEngineView *view, const QString &host);
    void tick(const AttemptPointer &attempt);
    void refreshFrames(const AttemptPointer &attempt);
    void pollFrame(const AttemptPointer &attempt, int index, qint64 elapsedMs);
    QJsonObject injectionConfig(const AttemptPointer &attempt, qint64 elapsedMs) const;
    void finishAttempt(const AttemptPointer &attempt, bool success, const QString &reason,
                       bool terminal);
    void countTerminalAttempt(const AttemptPointer &attempt, bool success, bool emptySearch);
    void logFinished(const AttemptPointer &attempt, bool success, const QString &reason,
                     bool terminalEmptySearch) const;
    void finishAttemptsOfView(const QObject *view, const QString &reason, bool alwaysTerminal);
    static bool frameChanged(const FrameState &state);

    // Status results of the page script.
    void handleStatus(const AttemptPointer &attempt, int index, qint64 generation,
                      const QVariant &result);
    void reportMatchErrors(const AttemptPointer &attempt, const FrameState &state,
                           const QVariantMap &status);
    void handleMissingReactor(const AttemptPointer &attempt, int index);
    void selectFrame(const AttemptPointer &attempt, int index, const QVariantMap &status);
    void handleSelectedPhase(const AttemptPointer &attempt, const QString &phase,
                             const QVariantMap &status);

    // Console messages.
    void handleConsoleMessage(QQuickWebEngineView *view, const QString &message);
    void handleClickReport(QQuickWebEngineView *view, const QString &report);
    static bool isAcceptableReport(const QJsonObject &report, int previousSequence);
    void acceptClickReport(const QString &token, const ClickContext &context,
                           const QJsonObject &report);

    // View events.
    void connectView(QQuickWebEngineView *view);
    void handleLoadStarted(QQuickWebEngineView *view);
    void handleLoadSucceeded(QQuickWebEngineView *view);
    void handleUrlChanged(QQuickWebEngineView *view);
    void handleRendererTerminated(QQuickWebEngineView *view);
    void handleViewDestroyed(QObject *view);
    void handleFramesChanged(QQuickWebEngineView *view);
    qint64 generationOf(QObject *view) const;

    // Settle queries.
    bool hasActiveAttempt(const QQuickWebEngineView *view) const;

    // Late diagnostics.
    void startLateDiagnostic(const AttemptPointer &attempt);
    void scheduleLateSample(const DiagnosticPointer &diagnostic, int offsetMs);
    void sampleLateDiagnostic(const DiagnosticPointer &diagnostic, int offsetMs);
    void recordLateSample(const DiagnosticPointer &diagnostic, int offsetMs,
                          qint64 requestedMs, const QVariantMap &result);
    void endLateDiagnostic(QObject *view, const QString &reason);
    bool diagnosticStillCurrent(const DiagnosticPointer &diagnostic) const;
    QTimer *addDiagnosticTimer(const DiagnosticPointer &diagnostic, int intervalMs);
    static QJsonObject lateSampleObject(const DiagnosticPointer &diagnostic, int offsetMs,
                                        qint64 requestedMs, const QVariantMap &result);
    static QString lateVerdict(const QJsonObject &sample);
    static QString lateSnapshotScript();

    QString m_consentScript;
    QSharedPointer<const ConsentRulePackage::Package> m_package;
    QString m_readyToken;
    int m_action = 0;
    bool m_hostAttemptLimitsEnabled = false;
    bool m_shutDown = false;
    QSet<QObject *> m_attachedViews;
    QSet<QObject *> m_loadingViews;
    // Views whose search waited for the engine to describe the loaded document:
    // the bridge's frame tree can follow the load's end by a moment.
    QSet<QObject *> m_uncommittedViews;
    QHash<QObject *, QSet<QString>> m_searchedHostsByView;
    QHash<QObject *, qint64> m_viewGenerations;
    QHash<QString, AttemptPointer> m_attempts;
    QSet<QString> m_doneHosts;
    QSet<QString> m_failedHosts;
    QHash<QString, int> m_terminalAttemptCount;
    QHash<QString, int> m_remainingSearchMs;
    QHash<QString, ClickContext> m_clickContexts;
    QHash<QObject *, DiagnosticPointer> m_lateDiagnostics;
};
