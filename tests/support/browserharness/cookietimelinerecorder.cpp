/*
 * Replaces the cookie timeline with one that keeps no events. Attached profiles are listed in
 * BrowserHarness until finalization; after that, attaching is refused through reportError. The
 * first finalize asks the harness for the outcome and stores it, and later calls and the accessors
 * read that stored state. requestFinalization does the same work and then announces it by a queued
 * signal.
 */
#include "traffic/timelines/cookietimelinerecorder.h"

#include "browserharness.h"

#include <QQuickWebEngineProfile>

// The harness's recorder: it records the attachments and the finalize in BrowserHarness and
// shows no rows.
struct CookieTimelineRecorder::Private
{
    QString sqlitePath;
    // The two error texts are independent: reportError sets lastError, while finishRecorder is
    // handed finalizationError to fill in.
    QString lastError;
    QString finalizationError;
    // This flag says that finalization was asked for, sqliteFinalized that it succeeded. After a
    // failed attempt the first is true and the second false.
    bool finalized = false;
    bool sqliteFinalized = false;
};

const QString CookieTimelineRecorder::CaptureFidelity = QStringLiteral("harness");

CookieTimelineRecorder::CookieTimelineRecorder(const QString &sqlitePath, QObject *parent, int)
    : QAbstractListModel(parent)
    , d(std::make_unique<Private>())
{
    d->sqlitePath = sqlitePath;
}

CookieTimelineRecorder::~CookieTimelineRecorder() = default;

int CookieTimelineRecorder::rowCount(const QModelIndex &) const
{
    return 0;
}

QVariant CookieTimelineRecorder::data(const QModelIndex &, int) const
{
    return {};
}

QHash<int, QByteArray> CookieTimelineRecorder::roleNames() const
{
    return {};
}

bool CookieTimelineRecorder::attachProfile(QQuickWebEngineProfile *profile,
                                           const QString &profileId)
{
    // A null profile is reported as such even after finalization, because the message is chosen by
    // the profile alone.
    if (!profile || d->finalized) {
        reportError(profile ? QStringLiteral("the cookie timeline is finalised")
                            : QStringLiteral("no profile"));
        return false;
    }
    BrowserHarness::instance().attachedProfiles.append({profile, profileId});
    return true;
}

bool CookieTimelineRecorder::finalize()
{
    if (!d->finalized) {
        // Set before the harness is asked, so finishRecorder is called at most once per recorder.
        // A failure is not retried: if it returns false, later calls return false too.
        d->finalized = true;
        d->sqliteFinalized = BrowserHarness::instance().finishRecorder(
            QStringLiteral("cookie"), d->sqlitePath, &d->finalizationError);
    }
    return d->sqliteFinalized;
}

// Reported from the event loop, as the real writer's thread does.
void CookieTimelineRecorder::requestFinalization()
{
    finalize();
    BrowserHarness::instance().queueWhileSealing(this);
    // The result is settled before the signal is queued, so a slot reading sqliteFinalized() sees
    // the final value. Delivery needs a running event loop, and Qt drops the queued call if the
    // recorder is destroyed first.
    QMetaObject::invokeMethod(this, &CookieTimelineRecorder::finalizationReported, Qt::QueuedConnection);
}

bool CookieTimelineRecorder::sqliteFinalized() const
{
    return d->sqliteFinalized;
}

QString CookieTimelineRecorder::sqliteFinalizationError() const
{
    return d->finalizationError;
}

void CookieTimelineRecorder::reportError(const QString &message)
{
    // Stored before the signals go out, so a slot that calls lastError() gets the new text.
    d->lastError = message;
    emit lastErrorChanged();
    emit writeError(message);
}

void CookieTimelineRecorder::clearView() {}

quint64 CookieTimelineRecorder::totalEventCount() const
{
    return 0;
}

quint64 CookieTimelineRecorder::addedCount() const
{
    return 0;
}

quint64 CookieTimelineRecorder::updatedCount() const
{
    return 0;
}

quint64 CookieTimelineRecorder::removedCount() const
{
    return 0;
}

quint64 CookieTimelineRecorder::unchangedCount() const
{
    return 0;
}

quint64 CookieTimelineRecorder::existingCount() const
{
    return 0;
}

QStringList CookieTimelineRecorder::domains() const
{
    return {};
}

QString CookieTimelineRecorder::sqliteOutputPath() const
{
    return d->sqlitePath;
}

QString CookieTimelineRecorder::captureFidelity() const
{
    return CaptureFidelity;
}

QString CookieTimelineRecorder::snapshotStatus() const
{
    return QStringLiteral("not_started");
}

QString CookieTimelineRecorder::status() const
{
    // "finalized" covers a failed sealing as well; sqliteFinalized() tells the two apart.
    return d->finalized ? QStringLiteral("finalized") : QStringLiteral("recording");
}

QString CookieTimelineRecorder::lastError() const
{
    return d->lastError;
}
