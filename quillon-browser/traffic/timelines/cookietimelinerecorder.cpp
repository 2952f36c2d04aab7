/*
 * Turns cookie changes and start-up snapshots into numbered JSON records, passes them to a writer
 * on its own thread and adds a list row for each semantic event. The constructor first learns from
 * the writer where an existing file's numbering stopped, then records SESSION_START. Control,
 * signal and semantic records draw their numbers from the one counter lastSequence and leave
 * through enqueueRecord(), which accepts nothing once finalized is set. Recording ends through
 * finalize(), which waits, or requestFinalization(), which answers by signal; both go through
 * endRecording() and then takeReport(), and whichever brings the first report decides the outcome.
 */
#include "traffic/timelines/cookietimelinerecorderprivate.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

#include <utility>

// This text is also written into the details of SESSION_START, so it must change together with
// what is captured.
const QString CookieTimelineRecorder::CaptureFidelity = QStringLiteral(
    "ENGINE BRIDGE COOKIE API \u00b7 Cookie changes from the Qt cookie store's added and "
    "removed signals, paired and with change causes observed or inferred by the engine "
    "bridge; start-up snapshot from the engine's DevTools cookie list. Creation, last-access "
    "and last-update times are unavailable. Snapshot/live overlap is reconciled without "
    "replacing newer live state.");

namespace {

// The layer and derivation texts are stored in the records. Since a file can be continued by a
// later run, an edited text would leave one artifact with two spellings for the same source.
const QString LiveSignalLayer =
    QStringLiteral("QWebEngineCookieStore-cookieAdded-cookieRemoved-via-engine-bridge");
const QString SnapshotSignalLayer =
    QStringLiteral("DevTools-Network.getAllCookies-via-engine-bridge");
const QString SnapshotDerivation = QStringLiteral("devtools-cookie-snapshot");
const QString WriterStopped =
    QStringLiteral("Cookie timeline writer thread stopped before finalization");

// An empty cause is stored as JSON null, so the member is present in the record even when no cause
// is known.
QJsonValue causeValue(const QString &causeText)
{
    return causeText.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(causeText);
}

// Splits a combined cause into a list: "A+B" gives ["A","B"], a single cause gives one element and
// an empty text gives an empty array.
QJsonArray causeParts(const QString &causeText)
{
    return QJsonArray::fromStringList(causeText.split(QLatin1Char('+'), Qt::SkipEmptyParts));
}

// The cause's fidelity members of a live record.
void addCauseFacts(QJsonObject &record, const CookieCauseFacts &facts)
{
    // An empty fidelity means no facts were supplied. All three members are then left out, so a
    // reader of the records must test for them.
    if (facts.fidelity.isEmpty())
        return;
    record.insert(QStringLiteral("changeCauseFidelity"), facts.fidelity);
    record.insert(QStringLiteral("changeCauseBasis"), facts.basis);
    record.insert(QStringLiteral("engineFidelityMarks"),
                  QJsonArray::fromStringList(facts.fidelityMarks));
}

// The fidelity becomes part of the name: "observed" gives "engine-bridge-observed-change-cause".
// Without one, the name makes no statement about how the cause was found.
QString liveDerivation(const CookieCauseFacts &facts)
{
    if (facts.fidelity.isEmpty())
        return QStringLiteral("engine-bridge-change-cause");
    return QStringLiteral("engine-bridge-%1-change-cause").arg(facts.fidelity);
}

} // namespace

QString cookieObservationTimeNow()
{
    return utcIsoText(QDateTime::currentDateTimeUtc());
}

CookieTimelineRecorder::CookieTimelineRecorder(const QString &sqlitePath, QObject *parent,
                                               int rowCapacity)
    : QAbstractListModel(parent)
    , d(std::make_unique<Private>(this, sqlitePath, rowCapacity))
{
    // Read before recordControl() below, which advances lastSequence. If the file ended at 41, the
    // details say 41 and SESSION_START itself is number 42; for a new file they are 0 and 1.
    const quint64 continuedFrom = d->lastSequence;
    QJsonObject details{
        {QStringLiteral("format"), QStringLiteral("SQLite")},
        {QStringLiteral("sqliteSchemaVersion"), 1},
        {QStringLiteral("sqliteFileName"), QFileInfo(sqlitePath).fileName()},
        {QStringLiteral("semanticDerivation"),
         QStringLiteral("engine-bridge-observed-or-inferred-change-cause")},
        {QStringLiteral("canonicalCookieApi"), false},
        {QStringLiteral("changeSource"),
         QStringLiteral("QWebEngineCookieStore cookieAdded/cookieRemoved through the engine "
                        "bridge's cookie change observer")},
        {QStringLiteral("snapshotSource"),
         QStringLiteral("DevTools Network.getAllCookies through the engine bridge's cookie "
                        "snapshot")},
        {QStringLiteral("startupSnapshotAvailable"), true},
        {QStringLiteral("captureFidelity"), CaptureFidelity},
        {QStringLiteral("continuedExistingFile"), d->continuedExistingFile},
        {QStringLiteral("continuedFromSequence"), qint64(continuedFrom)},
        {QStringLiteral("guiRowCapacity"), rowCapacity},
    };
    d->recordControl(QStringLiteral("SESSION_START"), QString(), details);
    d->status = QStringLiteral("recording");
}

CookieTimelineRecorder::~CookieTimelineRecorder()
{
    finalize();
    // Private's destructor still asks the owner for its thread, so it runs here, before the
    // QAbstractListModel base is destroyed.
    d.reset();
}

bool CookieTimelineRecorder::attachProfile(QQuickWebEngineProfile *profile,
                                           const QString &profileId)
{
    return d->attachProfile(profile, profileId);
}

bool CookieTimelineRecorder::finalize()
{
    bool result = false;
    // A call from another thread is carried out on the recorder's thread and its result returned
    // here; the code below therefore touches d only on that thread.
    if (TimelineThreadCall::ranOnThreadOf(this, [this] { return finalize(); }, &result))
        return result;
    // Must precede the wait, so that SESSION_END is queued to the writer ahead of the sealing. On
    // a repeated call both steps are skipped and the stored result is returned.
    d->endRecording();
    if (!d->sealReported)
        d->takeReport(d->waitForReport());
    return d->finalizationSucceeded;
}

void CookieTimelineRecorder::requestFinalization()
{
    d->endRecording();
    // No answer is to be expected from the writer here: it has already reported, or its thread has
    // stopped. In the first case takeReport() ignores the substitute report, and the signal is
    // queued so that it arrives after this call has returned.
    if (d->sealReported || !d->writer.isRunning()) {
        d->takeReport(d->stoppedWriterReport());
        QMetaObject::invokeMethod(this, &CookieTimelineRecorder::finalizationReported,
                                  Qt::QueuedConnection);
        return;
    }
    d->writer.ask([](CookieEvidenceWriter *writer) { return writer->finalizeAndReport(); }, this,
                  [](CookieTimelineRecorder *recorder,
                     const CookieEvidenceWriter::FinalizationReport &report) {
                      // The report is taken before the signal, so its receivers read the final
                      // outcome. If a finalize() took a report in the meantime, this one changes
                      // nothing, but the signal owed to this request is still sent.
                      recorder->d->takeReport(report);
                      emit recorder->finalizationReported();
                  });
}

bool CookieTimelineRecorder::sqliteFinalized() const
{
    return d->finalized && d->sqliteComplete;
}

QString CookieTimelineRecorder::sqliteFinalizationError() const
{
    return d->finalizationError;
}

void CookieTimelineRecorder::reportError(const QString &message)
{
    if (message.isEmpty())
        return;
    // Both comparisons need the old values, so they come before the assignments. The same message
    // reported twice in a row emits lastErrorChanged once but writeError twice.
    const bool errorChanged = d->lastError != message;
    const bool statusChangedNow = d->status != QLatin1String("error");
    d->lastError = message;
    d->status = QStringLiteral("error");
    if (errorChanged)
        emit lastErrorChanged();
    if (statusChangedNow)
        emit statusChanged();
    emit writeError(message);
}

CookieTimelineRecorder::Private::Private(CookieTimelineRecorder *owner, const QString &sqlitePath,
                                         int rowCapacity)
    : owner(owner)
    , sqlitePath(sqlitePath)
    , runId(QUuid::createUuid().toString(QUuid::WithoutBraces))
    , rows(owner, rowCapacity)
    , counts(cookieEventCountIndexes())
{
    // The monotonic time in the records counts from here, so the clock has to run before the first
    // record is built.
    clock.start();
    startWriter();
}

CookieTimelineRecorder::Private::~Private()
{
    writer.sealOnce(&CookieEvidenceWriter::finalizeArtifact);
    stopWriter();
}

// The order matters. The observers are flushed while their connections still deliver, removals
// still waiting for an insertion are recorded next, then SESSION_END, and finalized is set last
// because enqueueRecord() would drop all of these after it.
void CookieTimelineRecorder::Private::endRecording()
{
    if (finalized)
        return;
    // Changes the bridge still holds back are recorded before recording ends.
    for (const CookieProfileAttachment &attachment : qAsConst(profiles)) {
        if (attachment.observer)
            attachment.observer->flush();
    }
    markIncompleteSnapshots();
    for (CookieProfileAttachment &attachment : profiles) {
        // recordSemanticEvent() appends its row even when enqueueRecord() drops the record.
        // Cutting the connections keeps later cookie signals from adding rows that the artifact
        // does not contain.
        for (const QMetaObject::Connection &connection : qAsConst(attachment.connections))
            QObject::disconnect(connection);
    }
    flushPendingOverwrites();
    recordControl(QStringLiteral("SESSION_END"), QString(), QJsonObject());
    finalized = true;
}

// Queued after an asked sealing, if any: the writer answers it again.
CookieEvidenceWriter::FinalizationReport CookieTimelineRecorder::Private::waitForReport()
{
    // A blocking call needs a running writer thread to answer it; otherwise the report is made up
    // on this side.
    if (writer.isRunning())
        return writer.blocking<CookieEvidenceWriter::FinalizationReport>(
            [](CookieEvidenceWriter *current) { return current->finalizeAndReport(); });
    return stoppedWriterReport();
}

CookieEvidenceWriter::FinalizationReport CookieTimelineRecorder::Private::stoppedWriterReport()
    const
{
    // Only lastError is filled in; the other fields keep the report's defaults. With no writer at
    // all, even the error stays empty.
    CookieEvidenceWriter::FinalizationReport report;
    if (writer.hasWriter())
        report.lastError = WriterStopped;
    return report;
}

void CookieTimelineRecorder::Private::takeReport(
    const CookieEvidenceWriter::FinalizationReport &report)
{
    // The flag is set before any signal goes out, so a receiver that calls finalize() again gets
    // the stored result. The outcome fields are filled before the signals for the same reason.
    if (std::exchange(sealReported, true))
        return;
    finalizationSucceeded = report.succeeded;
    sqliteComplete = report.complete;
    finalizationError = report.lastError;
    stopWriter();
    if (report.succeeded) {
        status = QStringLiteral("finalized");
    } else {
        if (!report.lastError.isEmpty())
            owner->reportError(report.lastError);
        // Set here too because reportError() ignores an empty message, and a failed report without
        // one must still end in "error".
        status = QStringLiteral("error");
    }
    emit owner->statusChanged();
}

void CookieTimelineRecorder::Private::startWriter()
{
    writer.start(sqlitePath, owner, &CookieTimelineRecorder::reportError);
    // Blocks until the writer answers, because no record can be numbered before the previous
    // sequence is known. No value means there is nothing to continue and numbering starts at 1.
    const std::optional<quint64> previous = writer.blocking<std::optional<quint64>>(
        [](CookieEvidenceWriter *current) { return current->previousSequence(); });
    lastSequence = previous.value_or(0);
    continuedExistingFile = previous.has_value();
}

// A writer whose thread no longer runs is sealed here.
void CookieTimelineRecorder::Private::stopWriter()
{
    if (!writer.isRunning())
        writer.sealOnce(&CookieEvidenceWriter::finalizeArtifact);
    writer.stop(owner->thread());
}

// The monotonic time is read when the record is built, while observedAtUtc comes from the caller.
// For a change that was held back, the two can therefore describe different moments. runId
// separates the runs in a continued file, where the sequence simply goes on.
QJsonObject CookieTimelineRecorder::Private::makeBaseRecord(const QString &recordType,
                                                            const QString &profileId,
                                                            const QString &observedAtUtc,
                                                            quint64 sequence) const
{
    QJsonObject record{
        {QStringLiteral("schemaVersion"), 2},
        {QStringLiteral("recordType"), recordType},
        {QStringLiteral("runId"), runId},
        {QStringLiteral("sequence"), qint64(sequence)},
        {QStringLiteral("observedAtUtc"), observedAtUtc},
        {QStringLiteral("monotonicMilliseconds"), clock.elapsed()},
    };
    // Session-wide records such as SESSION_START pass an empty id and carry no profileId member.
    if (!profileId.isEmpty())
        record.insert(QStringLiteral("profileId"), profileId);
    return record;
}

quint64 CookieTimelineRecorder::Private::recordControl(const QString &controlType,
                                                       const QString &profileId,
                                                       const QJsonObject &details)
{
    const QString observedAtUtc = cookieObservationTimeNow();
    const quint64 sequence = nextSequence();
    QJsonObject record =
        makeBaseRecord(QStringLiteral("CONTROL"), profileId, observedAtUtc, sequence);
    record.insert(QStringLiteral("controlType"), controlType);
    if (!details.isEmpty())
        record.insert(QStringLiteral("details"), details);
    enqueueRecord(record);
    return sequence;
}

// Stores the signal as it was received, before any interpretation. The returned number is what a
// semantic event later cites as its source.
quint64 CookieTimelineRecorder::Private::recordQtSignal(const QString &profileId,
                                                        const QString &signalName,
                                                        const CanonicalCookieRecord &cookie,
                                                        const QString &observedAtUtc,
                                                        const QString &causeText,
                                                        const CookieCauseFacts &facts)
{
    const quint64 sequence = nextSequence();
    QJsonObject record =
        makeBaseRecord(QStringLiteral("QT_COOKIE_SIGNAL"), profileId, observedAtUtc, sequence);
    record.insert(QStringLiteral("signal"), signalName);
    record.insert(QStringLiteral("signalLayer"), LiveSignalLayer);
    record.insert(QStringLiteral("chromiumChangeCause"), causeValue(causeText));
    record.insert(QStringLiteral("chromiumChangeCauses"), causeParts(causeText));
    record.insert(QStringLiteral("cookie"), canonicalCookieToJson(cookie));
    addCauseFacts(record, facts);
    enqueueRecord(record);
    return sequence;
}

// Writes one interpreted event and shows it as a row. For a live event rawSequence is the signal
// that completed it, and previousRawSequence an earlier one paired with it: removal 10 and
// insertion 11 give sourceQtSignalSequences [10, 11] and rawSequence 11.
void CookieTimelineRecorder::Private::recordSemanticEvent(
    const QString &eventType, const QString &profileId, const CanonicalCookieRecord &cookie,
    const QString &observedAtUtc, quint64 rawSequence, const QString &details,
    const CanonicalCookieRecord *previousCookie, quint64 previousRawSequence,
    const QString &causeText, bool fromSnapshot, const CookieCauseFacts &facts)
{
    CookieTimelineRow row;
    // Row and record share this number, so an event seen in the panel can be found in the
    // artifact.
    row.sequence = nextSequence();
    row.eventType = eventType;
    row.profileId = profileId;
    row.observedAtUtc = observedAtUtc;
    row.cookie = cookie;
    if (previousCookie)
        row.previousValue = previousCookie->value;
    row.chromiumChangeCause = causeText;
    row.details = details;

    QJsonObject record = makeBaseRecord(QStringLiteral("SEMANTIC_COOKIE_EVENT"), profileId,
                                        observedAtUtc, row.sequence);
    record.insert(QStringLiteral("eventType"), eventType);
    record.insert(QStringLiteral("rawSequence"), qint64(rawSequence));
    // For a snapshot event rawSequence refers to a snapshot record, not a signal;
    // previousRawSequence is not used in this branch.
    if (fromSnapshot) {
        record.insert(QStringLiteral("sourceSnapshotSequence"), qint64(rawSequence));
        record.insert(QStringLiteral("sourceSignalLayer"), SnapshotSignalLayer);
    } else {
        QJsonArray sources;
        // Numbering starts at 1, so 0 can stand for "no earlier signal".
        if (previousRawSequence != 0)
            sources.append(qint64(previousRawSequence));
        sources.append(qint64(rawSequence));
        record.insert(QStringLiteral("sourceQtSignalSequences"), sources);
        record.insert(QStringLiteral("sourceSignalLayer"), LiveSignalLayer);
    }
    record.insert(QStringLiteral("chromiumChangeCause"), causeValue(causeText));
    record.insert(QStringLiteral("chromiumChangeCauses"), causeParts(causeText));
    record.insert(QStringLiteral("cookie"), canonicalCookieToJson(cookie));
    if (previousCookie)
        record.insert(QStringLiteral("previousCookie"), canonicalCookieToJson(*previousCookie));
    record.insert(QStringLiteral("details"), details);
    record.insert(QStringLiteral("derivation"),
                  fromSnapshot ? SnapshotDerivation : liveDerivation(facts));
    addCauseFacts(record, facts);
    // Taken after the last member is inserted, so the row's text holds the same content as the
    // stored record, only indented.
    row.evidenceRecordJson =
        QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Indented));
    enqueueRecord(record);
    appendRow(row);
}

void CookieTimelineRecorder::Private::enqueueRecord(const QJsonObject &record)
{
    if (!writer.hasWriter() || finalized)
        return;
    const QByteArray serialized = QJsonDocument(record).toJson(QJsonDocument::Compact);
    // The lambda runs later on the writer's thread, so it captures by value; references to this
    // call's variables would no longer be valid.
    writer.post([serialized, record](CookieEvidenceWriter *current) {
        current->writeRecord(serialized, record);
    });
}

void CookieTimelineRecorder::Private::setSnapshotStatus(const QString &text)
{
    if (snapshotStatus == text)
        return;
    snapshotStatus = text;
    emit owner->snapshotStatusChanged();
}

void CookieTimelineRecorder::sealThen(QObject *context, std::function<void()> reported)
{
    sealRecorderThen(this, context, std::move(reported));
}

QAbstractListModel *CookieTimelineRecorder::model()
{
    // The recorder is its own list model, so the returned pointer is valid only as long as the
    // recorder lives.
    return this;
}
