/*
 * Takes the place of the certificate recorder's writer: observations go straight to the shared
 * BrowserHarness list, and finalize() asks the harness once for the artifact and remembers the
 * answer. From then on recordObservation() refuses. requestFinalization() takes the same route but
 * reports later, through the event loop. Refusals and finalisation failures are kept in separate
 * error strings.
 */
#include "traffic/timelines/tlscertificatetimelinerecorder.h"

#include "browserharness.h"

// The harness's recorder: it keeps the observations and the finalize in BrowserHarness
// and shows no rows.
class TlsCertificateTimelineRecorder::Private
{
public:
    QString sqlitePath;
    // Set through setError(), for example by a refused observation; a failed finalisation goes to
    // finalizationError instead.
    QString lastError;
    QString finalizationError;
    // Means that finalisation was asked for, not that it worked; finalizeResult holds the outcome.
    bool finalized = false;
    bool finalizeResult = false;
};

TlsCertificateTimelineRecorder::TlsCertificateTimelineRecorder(const QString &sqlitePath,
                                                               QObject *parent, int)
    : QAbstractListModel(parent)
    , d(std::make_unique<Private>())
{
    d->sqlitePath = sqlitePath;
}

TlsCertificateTimelineRecorder::~TlsCertificateTimelineRecorder() = default;

int TlsCertificateTimelineRecorder::rowCount(const QModelIndex &) const
{
    return 0;
}

QVariant TlsCertificateTimelineRecorder::data(const QModelIndex &, int) const
{
    return {};
}

QHash<int, QByteArray> TlsCertificateTimelineRecorder::roleNames() const
{
    return {};
}

bool TlsCertificateTimelineRecorder::recordObservation(TlsCertificateObservation observation)
{
    // A failed finalisation closes the recorder as well, since the test is on the asking and not
    // on the result.
    if (d->finalized) {
        setError(QStringLiteral("the certificate timeline is finalised"));
        return false;
    }
    BrowserHarness::instance().observations.append(observation);
    return true;
}

void TlsCertificateTimelineRecorder::clearView() {}

bool TlsCertificateTimelineRecorder::finalize()
{
    if (!d->finalized) {
        // Set before the harness is called and not undone on failure, so a second finalize()
        // returns the first result instead of trying again.
        d->finalized = true;
        d->finalizeResult = BrowserHarness::instance().finishRecorder(
            QStringLiteral("tls"), d->sqlitePath, &d->finalizationError);
    }
    return d->finalizeResult;
}

// Reported from the event loop, as the real writer's thread does.
void TlsCertificateTimelineRecorder::requestFinalization()
{
    // The result is settled before the report is queued, so whoever handles finalizationReported
    // can already read sqliteFinalized() and sqliteLastError(). Without a running event loop the
    // report does not arrive.
    finalize();
    BrowserHarness::instance().queueWhileSealing(this);
    QMetaObject::invokeMethod(this, &TlsCertificateTimelineRecorder::finalizationReported, Qt::QueuedConnection);
}

bool TlsCertificateTimelineRecorder::sqliteFinalized() const
{
    return d->finalizeResult;
}

void TlsCertificateTimelineRecorder::setError(const QString &message)
{
    d->lastError = message;
}

quint64 TlsCertificateTimelineRecorder::totalObservationCount() const
{
    // Counts the harness's list, which recorders in the same process share, rather than what this
    // object alone was given.
    return quint64(BrowserHarness::instance().observations.size());
}

quint64 TlsCertificateTimelineRecorder::firstObservedCount() const
{
    return 0;
}

quint64 TlsCertificateTimelineRecorder::reobservedCount() const
{
    return 0;
}

quint64 TlsCertificateTimelineRecorder::changedCount() const
{
    return 0;
}

QStringList TlsCertificateTimelineRecorder::hosts() const
{
    return {};
}

QString TlsCertificateTimelineRecorder::sqliteOutputPath() const
{
    return d->sqlitePath;
}

QString TlsCertificateTimelineRecorder::status() const
{
    return d->finalized ? QStringLiteral("finalized") : QStringLiteral("recording");
}

QString TlsCertificateTimelineRecorder::lastError() const
{
    return d->lastError;
}

QString TlsCertificateTimelineRecorder::sqliteStatus() const
{
    // Follows the outcome, whereas status() follows the asking: after a failed finalize() this
    // still says "recording" while status() says "finalized".
    return d->finalizeResult ? QStringLiteral("finalized") : QStringLiteral("recording");
}

QString TlsCertificateTimelineRecorder::sqliteLastError() const
{
    return d->finalizationError;
}
