/*
 * Takes in TLS observations, turns each into a record for the writer and a row for the view, and
 * closes the timeline at the end. An observation is checked, classified, merged with the base
 * members and queued; only then do the rows, counts and hosts change. Sealing either waits for the
 * writer's answer or asks for it and reports by signal, and both ways store the answer in the same
 * private state, from which the status getters read. Recording and the waiting form of sealing may
 * be called from another thread, as they pass the call to the recorder's own thread.
 */
#include "traffic/timelines/tlscertificatetimelinerecorderprivate.h"

#include <QMetaType>

namespace {

// Sequence, time and URL are read back from the finished record, so the row shows the values that
// were recorded. The subject, issuer and validity come from the leaf certificate itself.
TlsCertificateTimelineRow rowOf(const QJsonObject &record,
                                const TlsCertificateRecord::Classification &classification,
                                const TlsCertificateObservation &observation,
                                const QSslCertificate &leaf, const QByteArray &compactJson)
{
    using TlsCertificateRecord::Name;
    TlsCertificateTimelineRow row;
    row.sequence = quint64(record.value(QStringLiteral("sequence")).toInteger());
    row.eventType = classification.eventType;
    row.profileId = classification.profileId;
    row.observedAtUtc = record.value(QStringLiteral("observedAtUtc")).toString();
    row.url = record.value(QStringLiteral("url")).toString();
    row.host = classification.host;
    row.port = classification.port;
    row.tlsProtocol = observation.tlsProtocol;
    row.leafSubject = TlsCertificateRecord::certificateDisplayName(leaf, Name::Subject);
    row.leafIssuer = TlsCertificateRecord::certificateDisplayName(leaf, Name::Issuer);
    row.leafSha256 = classification.leafSha256;
    row.validFromUtc = TlsCertificateRecord::utcIsoMillis(leaf.effectiveDate());
    row.validToUtc = TlsCertificateRecord::utcIsoMillis(leaf.expiryDate());
    // The received chain takes precedence: with 3 received and 2 verified certificates the length
    // is 3. The verified chain counts only when none was received.
    row.chainLength = int(observation.receivedChain.isEmpty() ? observation.verifiedChain.size()
                                                              : observation.receivedChain.size());
    row.certificateStatus = observation.certificateStatus;
    row.certificateHasError = observation.certificateHasError;
    row.evidenceRecordJson = QString::fromUtf8(compactJson);
    return row;
}

} // namespace

TlsCertificateTimelineRecorder::TlsCertificateTimelineRecorder(const QString &sqlitePath,
                                                               QObject *parent, int viewLimit)
    : QAbstractListModel(parent)
    , d(std::make_unique<Private>(this, sqlitePath, viewLimit))
{
    // By this name the controller's observations pass through the meta-object.
    qRegisterMetaType<TlsCertificateObservation>("TlsCertificateObservation");
    // Appended in the constructor, so the start of the session precedes every observation record.
    d->appendControlRecord(QStringLiteral("SESSION_START"));
    d->status = QStringLiteral("recording");
}

TlsCertificateTimelineRecorder::~TlsCertificateTimelineRecorder()
{
    // Sealing needs the private part, so it comes before the reset. Destroying that part here, in
    // the body, means the list model it points back to is still whole.
    finalize();
    d.reset();
}

bool TlsCertificateTimelineRecorder::recordObservation(TlsCertificateObservation observation)
{
    bool result = false;
    // The lambda holds its own copy of the observation. On the recorder's thread it enters this
    // method again, where ranOnThreadOf returns false and the code below runs.
    const auto call = [this, observation] { return recordObservation(observation); };
    if (TimelineThreadCall::ranOnThreadOf(this, call, &result))
        return result;
    if (const QString refusal = d->refusal(observation); !refusal.isEmpty()) {
        setError(refusal);
        return false;
    }
    // Relies on the refusal check above having passed, since the pointer is dereferenced without a
    // test. Do not move it ahead of that check.
    const QSslCertificate leaf = *Private::leafOf(observation);
    const TlsCertificateRecord::Classification classification = d->classify(observation);
    const QDateTime time = observation.observedAtUtc.isValid()
                               ? observation.observedAtUtc.toUTC()
                               : QDateTime::currentDateTimeUtc();
    // The base members go in first and the observation's members after them. An insert replaces an
    // equal key, so the observation's names must stay distinct from the base ones.
    QJsonObject record = d->baseRecord(QStringLiteral("TLS_CERTIFICATE_OBSERVATION"), time);
    const QJsonObject members = TlsCertificateRecord::observationMembers(observation,
                                                                         classification);
    for (auto it = members.constBegin(); it != members.constEnd(); ++it)
        record.insert(it.key(), it.value());
    QByteArray compactJson;
    // Rows, total and hosts are updated only after the record is accepted, so a failure here
    // leaves no row for a record that was not queued. The JSON handed back is reused for the row.
    if (!d->enqueueRecord(record, &compactJson)) {
        setError(QStringLiteral("TLS certificate writer thread is unavailable"));
        return false;
    }
    d->rows.append(rowOf(record, classification, observation, leaf, compactJson));
    d->counts.countTotal();
    // Emitted after the row and the total are in place, so a slot that reads the model or the
    // counts sees this observation.
    emit countsChanged();
    d->addHost(classification.host);
    return true;
}

bool TlsCertificateTimelineRecorder::finalize()
{
    bool result = false;
    if (TimelineThreadCall::ranOnThreadOf(this, [this] { return finalize(); }, &result))
        return result;
    d->endRecording();
    // The answer is taken once. A repeated call, or one after requestFinalization has been
    // answered, returns the stored result without waiting again.
    if (!d->answered)
        d->takeAnswer(d->waitForFinalization());
    return d->finalizeResult;
}

// Does not wait for a running writer; finalizationReported tells when the answer is there. It does
// not pass itself to another thread, so call it on the recorder's own.
void TlsCertificateTimelineRecorder::requestFinalization()
{
    d->endRecording();
    if (d->answered || !d->writer.isRunning()) {
        d->takeAnswer(d->stoppedWriterAnswer());
        // Queued, so the signal comes after this method has returned, just as when a running
        // writer answers. A caller that connects right after the call still receives it.
        QMetaObject::invokeMethod(this, &TlsCertificateTimelineRecorder::finalizationReported,
                                  Qt::QueuedConnection);
        return;
    }
    // The first function runs on the writer, the second gets its answer together with the
    // recorder. The answer is stored before the signal, so a slot can read the final status at
    // once.
    d->writer.ask([](TlsEvidenceWriter *writer) { return writer->finalizeRequest(); }, this,
                  [](TlsCertificateTimelineRecorder *recorder,
                     const TlsEvidenceWriter::FinalizationAnswer &answer) {
                      recorder->d->takeAnswer(answer);
                      emit recorder->finalizationReported();
                  });
}

bool TlsCertificateTimelineRecorder::sqliteFinalized() const
{
    return d->finalized && d->sqliteFinalized;
}

void TlsCertificateTimelineRecorder::setError(const QString &message)
{
    // A message equal to the last one emits nothing, so three identical failures in a row give one
    // writeError.
    if (message == d->lastError)
        return;
    // Message and status are both set before the first signal, so every slot sees them agree.
    d->lastError = message;
    d->status = QStringLiteral("error");
    emit lastErrorChanged();
    emit statusChanged();
    emit writeError(message);
}

QString TlsCertificateTimelineRecorder::sqliteOutputPath() const
{
    return d->sqlitePath;
}

QString TlsCertificateTimelineRecorder::status() const
{
    return d->status;
}

QString TlsCertificateTimelineRecorder::lastError() const
{
    return d->lastError;
}

QString TlsCertificateTimelineRecorder::sqliteStatus() const
{
    return d->sqliteStatus;
}

QString TlsCertificateTimelineRecorder::sqliteLastError() const
{
    return d->sqliteLastError;
}

void TlsCertificateTimelineRecorder::sealThen(QObject *context, std::function<void()> reported)
{
    sealRecorderThen(this, context, std::move(reported));
}

QAbstractListModel *TlsCertificateTimelineRecorder::model()
{
    // The recorder is itself the list model, so the pointer is valid only as long as the recorder
    // and must not be deleted separately.
    return this;
}
