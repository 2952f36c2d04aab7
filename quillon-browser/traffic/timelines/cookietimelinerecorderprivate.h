#pragma once

#include "enginebridge/cookiechangeobserver.h"
#include "enginebridge/enginecookie.h"
#include "traffic/timelines/canonicalcookierecord.h"
#include "traffic/timelines/cookieevidencewriter.h"
#include "traffic/timelines/cookietimelinerecorder.h"
#include "traffic/timelines/cookietimelinerow.h"
#include "traffic/timelines/timelineeventcounts.h"
#include "traffic/timelines/timelinerows.h"
#include "traffic/timelines/timelinethreadcall.h"
#include "traffic/timelines/timelinewriterthread.h"

#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QPointer>
#include <QQuickWebEngineProfile>
#include <QSet>
#include <QThread>
#include <QWebEngineCookieStore>

#include <optional>

// How the engine bridge found a live change's cause; stored with the change's records so
// that none claims more than was observed. Empty for snapshot records.
struct CookieCauseFacts
{
    QString fidelity;         // "observed", "inferred", "requested" or "unknown"
    QString basis;            // the bridge's rule, in words
    QStringList fidelityMarks; // what else in the record is inferred or unavailable
};

// One attached profile. The change observer is the recorder's child, named
// "cookieChangeObserver:" and the profile id.
struct CookieProfileAttachment
{
    QPointer<QQuickWebEngineProfile> profile;
    QPointer<QWebEngineCookieStore> cookieStore;
    QPointer<CookieChangeObserver> observer;
    QHash<QByteArray, CanonicalCookieRecord> currentCookies;
    QSet<QByteArray> liveChangedKeys;
    bool snapshotPending = false;
    QList<QMetaObject::Connection> connections;
};

// A removal taken as OVERWRITE, waiting for the insertion that replaces it.
struct CookiePendingOverwrite
{
    CanonicalCookieRecord cookie;
    QString profileId;
    QString observedAtUtc;
    quint64 rawSequence = 0;
    QString causeText;
    CookieCauseFacts facts;
};

// One live change as the classifiers see it, once its signal record is made.
struct CookieLiveChange
{
    QString profileId;
    CanonicalCookieRecord cookie;
    QByteArray identityKey;
    QByteArray pendingKey;
    QString observedAtUtc;
    quint64 rawSequence = 0;
    QString causeText;
    CookieCauseFacts facts;
};

// The counts of CookieTimelineRecorder::Private::counts besides the total.
enum class CookieEventCount { Added, Updated, Removed, Unchanged, Existing };

struct CookieTimelineRecorder::Private
{
    Private(CookieTimelineRecorder *owner, const QString &sqlitePath, int rowCapacity);
    ~Private();

    // Records (cookietimelinerecorder.cpp).
    QJsonObject makeBaseRecord(const QString &recordType, const QString &profileId,
                               const QString &observedAtUtc, quint64 sequence) const;
    quint64 nextSequence() { return ++lastSequence; }
    quint64 recordControl(const QString &controlType, const QString &profileId,
                          const QJsonObject &details);
    quint64 recordQtSignal(const QString &profileId, const QString &signalName,
                           const CanonicalCookieRecord &cookie, const QString &observedAtUtc,
                           const QString &causeText, const CookieCauseFacts &facts);
    void recordSemanticEvent(const QString &eventType, const QString &profileId,
                             const CanonicalCookieRecord &cookie, const QString &observedAtUtc,
                             quint64 rawSequence, const QString &details,
                             const CanonicalCookieRecord *previousCookie,
                             quint64 previousRawSequence, const QString &causeText,
                             bool fromSnapshot, const CookieCauseFacts &facts = {});
    void enqueueRecord(const QJsonObject &record);
    // Records the changes still held back and SESSION_END, and sets finalized; once.
    void endRecording();
    // The writer's report of its sealing, waited for; from here when no writer thread runs
    // to give one.
    CookieEvidenceWriter::FinalizationReport waitForReport();
    CookieEvidenceWriter::FinalizationReport stoppedWriterReport() const;
    // Takes the first report only, and stops the writer.
    void takeReport(const CookieEvidenceWriter::FinalizationReport &report);
    void setSnapshotStatus(const QString &status);
    void startWriter();
    void stopWriter();

    // The list model side (cookietimelinemodel.cpp).
    void appendRow(const CookieTimelineRow &row);

    // Live changes (cookiechangeclassification.cpp).
    void handleCookieChanged(const QString &profileId, const EngineCookie &cookie, int cause,
                             const CookieChangeObserver::CauseEvidence &evidence);
    void flushPendingOverwrites();
    void classifyOverwrite(CookieProfileAttachment &attachment, const CookieLiveChange &change);
    void classifyInsertion(CookieProfileAttachment &attachment, const CookieLiveChange &change);
    void classifyNoChange(CookieProfileAttachment &attachment, const CookieLiveChange &change);
    void classifyRemoval(CookieProfileAttachment &attachment, const CookieLiveChange &change);
    std::optional<CookiePendingOverwrite> takePendingOverwrite(const QByteArray &pendingKey);
    void recordUnpairedRemoval(const CookiePendingOverwrite &pending, const QString &details);

    // Profiles and their start-up snapshots (cookieprofileattachment.cpp).
    bool attachProfile(QQuickWebEngineProfile *profile, const QString &profileId);
    void completeStartupSnapshot(const QString &profileId, quint64 requestSequence,
                                 const QList<EngineCookie> &cookies, bool complete);
    void handleProfileDestroyed(const QString &profileId);
    void markIncompleteSnapshots();
    QString attachmentRefusal(QQuickWebEngineProfile *profile, const QString &profileId) const;
    void requestStartupSnapshot(QQuickWebEngineProfile *profile, const QString &profileId,
                                quint64 requestSequence);
    void recordSnapshotItem(const QString &profileId, quint64 requestSequence,
                            const CanonicalCookieRecord &record, const QString &observedAtUtc,
                            bool overlap);

    CookieTimelineRecorder *owner;
    QString sqlitePath;
    QString runId;
    QString status = QStringLiteral("initializing");
    QString snapshotStatus = QStringLiteral("not_started");
    QString lastError;
    TimelineRows<CookieTimelineRow, CookieTimelineRecorder> rows;
    QMap<QString, QString> knownDomains;
    QHash<QString, CookieProfileAttachment> profiles;
    QHash<QByteArray, CookiePendingOverwrite> pendingOverwrites;
    QElapsedTimer clock;
    TimelineWriterThread<CookieEvidenceWriter> writer{QStringLiteral("CookieTimelineWriter")};
    quint64 lastSequence = 0;
    TimelineEventCounts counts;
    bool continuedExistingFile = false;
    bool finalized = false; // recording ended, the sealing asked for
    bool sealReported = false;
    bool finalizationSucceeded = true;
    bool sqliteComplete = false;
    QString finalizationError;
};

// The event types counted besides the total, by CookieEventCount (cookietimelinemodel.cpp).
QHash<QString, int> cookieEventCountIndexes();
// The UTC time now as records carry it; empty when the clock gives no valid time.
QString cookieObservationTimeNow();
// The cause text of a cause value of the engine bridge.
QString chromiumChangeCauseName(int cause);
