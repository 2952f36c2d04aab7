#pragma once

#include "capture/social/socialmetadatareader.h"
#include "capture/social/socialmetadatarules.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>
#include <QSharedPointer>
#include <QString>
#include <QUrl>
#include <QWaitCondition>

class QObject;
class QQuickWebEngineView;

// Snapshots the social-media post or profile a web view shows (the JSON data
// islands of its document) and turns a snapshot into one metadata record.
// A capture starts on the GUI thread and hands back a ticket at once; the GUI
// thread completes the ticket, a worker waits on it and evaluates it.
class SocialPostCapture
{
public:
    SocialPostCapture() = delete;

    // Every capture budget is clamped to 1..MaximumBudgetMs.
    static constexpr int MaximumBudgetMs = 2500;
    static int clampedBudget(int timeoutMs);
    // Largest page answer and largest stored snapshot, in bytes.
    static constexpr qint64 MaximumSnapshotBytes = 8388608;

    // What a waiter gets from a ticket.
    struct Outcome
    {
        QString status;
        QJsonObject snapshot;
    };

    // One capture's result slot: completed once on the GUI thread (by the page's
    // answer, the watchdog, a page change or a cancellation) and waited on by a
    // worker. The deadline starts at construction. Thread-safe.
    class Ticket
    {
    public:
        Ticket(const QUrl &url, int timeoutMs);

        QUrl url() const { return m_url; }

        // Complete the ticket; false when it was already completed.
        bool finish(const QString &status, const QJsonObject &snapshot);
        bool finishCaptured(const QByteArray &json);
        // Blocks until completion or the deadline; never on the GUI thread.
        Outcome wait();
        bool isFinished() const;

    private:
        // Stores a completion under the mutex and wakes the waiters.
        void complete(const QString &status, const QJsonObject &snapshot);
        // The stored answer judged as the outcome the waiter gets.
        Outcome capturedOutcome(const QByteArray &bytes) const;

        const QUrl m_url;
        const QDeadlineTimer m_deadline;
        mutable QMutex m_mutex;
        QWaitCondition m_condition;
        bool m_done = false;
        QString m_status;
        QJsonObject m_snapshot;
        QByteArray m_bytes;
    };

    // One captured side: "left" or "right".
    struct SideTicket
    {
        QString side;
        QSharedPointer<Ticket> ticket;
    };

    // The snapshot as it will be stored and its metadata record.
    struct Evaluation
    {
        QJsonObject snapshot;
        QJsonObject metadata;
    };

    // The URL is a post, share or profile URL of a supported platform.
    static bool isSupported(const QUrl &url);
    // Starts the page snapshot of the view's main frame; never null. The
    // context owns the capture's watchers: destroying it cancels the capture.
    static QSharedPointer<Ticket> start(QQuickWebEngineView *view, const QUrl &url,
                                        QObject *context, int timeoutMs);
    // The snapshot of a capture that produced no page data.
    static QJsonObject statusSnapshot(const QUrl &url, const QString &status);
    // The page script, run unchanged on every capture.
    static QString snapshotScript();

    // Waits for the side's ticket and evaluates it; runs on a worker thread.
    // snapshotFile: the side's relative artifact path, empty when nothing is stored.
    static Evaluation evaluate(const SocialMetadataRules &rules, const SideTicket &sideTicket,
                               const SocialMetadataReader &reader, const QString &snapshotFile);
    // Merges captured responses and page scripts into snapshot's "scripts".
    static void selectSources(QJsonObject &snapshot, const QJsonArray &responses);
    // A record of the metadata shape that says why nothing was extracted.
    static QJsonObject unavailableMetadata(const QUrl &url, const QString &status,
                                           const QString &ruleVersion);
    // Appends {code} to snapshot's "captureDiagnostics" unless it is there already.
    static void addCaptureDiagnostic(QJsonObject &snapshot, const QString &code);
    // The token stands in the text with no letter, number, "_" or "-" touching it.
    static bool containsToken(const QString &text, const QString &token);
};
