/*
 * Numbers and timestamps the records of one run, queues them as compact JSON for the SQLite
 * writer, and decides whether an endpoint's certificate is new, unchanged or different. An
 * observation has to pass refusal before classify sees it, because classify uses the leaf
 * certificate without testing for it again. Ending goes in a fixed order: endRecording queues the
 * last control record, waitForFinalization fetches the writer's answer, and takeAnswer turns that
 * answer into the state texts and stops the writer. The endpoint memory holds only the latest
 * fingerprints, so every comparison is with the observation just before.
 */
#include "traffic/timelines/tlscertificatetimelinerecorderprivate.h"

#include <QJsonDocument>
#include <QUuid>

#include <utility>

// The new runId tells this recorder's records from those of earlier runs, since an existing file
// of the same format is opened and extended.
TlsCertificateTimelineRecorder::Private::Private(TlsCertificateTimelineRecorder *recorder,
                                                 const QString &path, int viewLimit)
    : q(recorder)
    , sqlitePath(path)
    , runId(QUuid::createUuid().toString(QUuid::WithoutBraces))
    , status(QStringLiteral("initializing"))
    , sqliteStatus(QStringLiteral("recording"))
    , rows(recorder, viewLimit)
    , counts(tlsEventCountIndexes())
{
    // Started before the writer, so that the elapsed time in every record counts from the
    // recorder's construction.
    monotonic.start();
    writer.start(path, recorder, &TlsCertificateTimelineRecorder::setError);
}

// Only reached with a writer when the recorder did not finalise (its constructor failed):
// the artifact is still sealed.
TlsCertificateTimelineRecorder::Private::~Private()
{
    writer.sealOnce(&TlsEvidenceWriter::finalizeFile);
    stopWriter();
}

QJsonObject TlsCertificateTimelineRecorder::Private::baseRecord(const QString &recordType,
                                                                const QDateTime &time)
{
    // Counted up before use, so the first record carries 1. The number is taken here, not when the
    // record is queued: a record built and then dropped does not give it back.
    ++sequence;
    return QJsonObject{
        {QStringLiteral("schemaVersion"), 1},
        {QStringLiteral("recordType"), recordType},
        {QStringLiteral("runId"), runId},
        {QStringLiteral("sequence"), qint64(sequence)},
        {QStringLiteral("observedAtUtc"), TlsCertificateRecord::utcIsoMillis(time)},
        {QStringLiteral("monotonicMilliseconds"), monotonic.elapsed()},
    };
}

void TlsCertificateTimelineRecorder::Private::appendControlRecord(const QString &controlType)
{
    QJsonObject record = baseRecord(controlType, QDateTime::currentDateTimeUtc());
    record.insert(QStringLiteral("controlType"), controlType);
    enqueueRecord(record);
}

bool TlsCertificateTimelineRecorder::Private::enqueueRecord(const QJsonObject &record,
                                                            QByteArray *compactJson)
{
    if (!writer.isRunning())
        return false;
    const QByteArray bytes = QJsonDocument(record).toJson(QJsonDocument::Compact);
    // The lambda holds its own copies because it runs on the writer's thread, possibly after this
    // call has returned. A true result therefore means queued, not written; a later write failure
    // arrives through setError.
    writer.post(
        [bytes, record](TlsEvidenceWriter *current) { current->writeRecord(bytes, record); });
    if (compactJson)
        *compactJson = bytes;
    return true;
}

void TlsCertificateTimelineRecorder::Private::endRecording()
{
    if (finalized)
        return;
    // Queued before the sealing on the same thread, so written before the checks run.
    appendControlRecord(QStringLiteral("SESSION_END"));
    // Set only after the control record is queued; from here on refusal turns every observation
    // away.
    finalized = true;
}

// Queued after an asked sealing, if any: the writer answers it again.
TlsEvidenceWriter::FinalizationAnswer
TlsCertificateTimelineRecorder::Private::waitForFinalization()
{
    if (writer.isRunning())
        return writer.blocking<TlsEvidenceWriter::FinalizationAnswer>(
            [](TlsEvidenceWriter *current) { return current->finalizeRequest(); });
    return stoppedWriterAnswer();
}

TlsEvidenceWriter::FinalizationAnswer
TlsCertificateTimelineRecorder::Private::stoppedWriterAnswer() const
{
    // Only the text is filled in; the other fields keep the defaults of the answer type.
    TlsEvidenceWriter::FinalizationAnswer answer;
    answer.lastError = QStringLiteral("TLS certificate writer thread stopped before finalization");
    return answer;
}

void TlsCertificateTimelineRecorder::Private::takeAnswer(
    const TlsEvidenceWriter::FinalizationAnswer &answer)
{
    // A blocking and a queued finalization can both deliver an answer; the second one leaves the
    // stored result, the texts and the signals alone.
    if (std::exchange(answered, true))
        return;
    finalizeResult = answer.succeeded;
    sqliteFinalized = answer.complete;
    sqliteLastError = answer.lastError;
    // The two texts follow different flags: sqliteStatus tells whether the artifact is complete,
    // status whether the writer reported success.
    sqliteStatus = answer.complete ? QStringLiteral("finalized") : QStringLiteral("error");
    status = answer.succeeded ? QStringLiteral("finalized") : QStringLiteral("error");
    // Replaced only on failure, so the text of an earlier refusal survives a successful sealing.
    if (!answer.succeeded)
        lastError = answer.lastError;
    stopWriter();
    // Always, so that bindings re-read all four state texts.
    emit q->statusChanged();
    emit q->lastErrorChanged();
}

void TlsCertificateTimelineRecorder::Private::stopWriter()
{
    writer.stop(q->thread());
}

QString TlsCertificateTimelineRecorder::Private::refusal(
    const TlsCertificateObservation &observation) const
{
    if (finalized)
        return QStringLiteral("Cannot record TLS certificate observation after finalization");
    const QString profileId = normalizedProfileId(observation.profileId);
    if (profileId != QLatin1String("main") && profileId != QLatin1String("split")) {
        return QStringLiteral("TLS certificate profile id must be 'main' or 'split', got '%1'")
            .arg(observation.profileId);
    }
    const int port = effectivePort(observation.url);
    if (!observation.url.isValid() || normalizedHost(observation.url).isEmpty() || port < 0
        || port > 65535) {
        return QStringLiteral("TLS certificate observation has an invalid URL endpoint '%1'")
            .arg(observation.url.toString());
    }
    if (!leafOf(observation)) {
        return QStringLiteral("TLS certificate observation for '%1' has no lossless leaf "
                              "certificate")
            .arg(observation.url.toString());
    }
    return {};
}

TlsCertificateRecord::Classification
TlsCertificateTimelineRecorder::Private::classify(const TlsCertificateObservation &observation)
{
    TlsCertificateRecord::Classification c;
    c.profileId = normalizedProfileId(observation.profileId);
    c.host = normalizedHost(observation.url);
    c.port = effectivePort(observation.url);
    // Dereferenced without a test: refusal has already turned away observations for which leafOf
    // returns null.
    c.leafSha256 = TlsCertificateRecord::leafSha256(*leafOf(observation));
    c.verifiedChainSha256 = TlsCertificateRecord::chainSha256(observation.verifiedChain);
    c.receivedChainSha256 = TlsCertificateRecord::chainSha256(observation.receivedChain);
    // The change check prefers the chain as received and uses the verified one only when the
    // received hash is empty. The leaf is chosen the other way round, verified chain first.
    const QString chainSha256 =
        c.receivedChainSha256.isEmpty() ? c.verifiedChainSha256 : c.receivedChainSha256;

    const QString key = endpointKey(c.profileId, c.host, c.port);
    const auto known = endpointFingerprints.constFind(key);
    if (known == endpointFingerprints.cend()) {
        c.eventType = QStringLiteral("FIRST_OBSERVED");
    } else {
        c.previousLeafSha256 = known->leafSha256;
        c.previousChainSha256 = known->chainSha256;
        // Both hashes must match. Leaf A with chain X seen twice gives FIRST_OBSERVED, then
        // REOBSERVED; A with chain Y is then CHANGED, and so is a return to X, because Y was the
        // last one stored.
        const bool same = known->leafSha256 == c.leafSha256 && known->chainSha256 == chainSha256;
        c.eventType = same ? QStringLiteral("REOBSERVED") : QStringLiteral("CHANGED");
    }
    counts.countType(c.eventType);
    // Inserting may rehash the table and invalidate known, so the previous hashes are copied into
    // c before this point.
    endpointFingerprints.insert(key, EndpointFingerprint{c.leafSha256, chainSha256});
    return c;
}

QString TlsCertificateTimelineRecorder::Private::normalizedHost(const QUrl &url)
{
    // Brings spellings of one host to one key: "Example.ORG." becomes "example.org", and
    // international names take their ASCII form. A name that toAce cannot convert comes back
    // empty, which refusal rejects.
    const QString decoded = url.host(QUrl::FullyDecoded).trimmed().toLower();
    QString host = QString::fromLatin1(QUrl::toAce(decoded));
    while (host.endsWith(QLatin1Char('.')))
        host.chop(1);
    return host;
}

int TlsCertificateTimelineRecorder::Private::effectivePort(const QUrl &url)
{
    // QUrl reports -1 for a port that is not written in the URL, so an explicit port wins over the
    // scheme's default.
    if (url.port() >= 0)
        return url.port();
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https") || scheme == QLatin1String("wss"))
        return 443;
    if (scheme == QLatin1String("http") || scheme == QLatin1String("ws"))
        return 80;
    return -1;
}

QString TlsCertificateTimelineRecorder::Private::endpointKey(const QString &profileId,
                                                             const QString &host, int port)
{
    // The null characters keep the parts apart. Without them host a1 on port 443 and host a on
    // port 1443 would both give "maina1443" and share one memory entry.
    return normalizedProfileId(profileId) + QChar(0) + host + QChar(0) + QString::number(port);
}

QString TlsCertificateTimelineRecorder::Private::normalizedProfileId(const QString &profileId)
{
    return profileId.trimmed().toLower();
}

// The first certificate of the verified chain, else of the received one; null when there
// is none or it has no DER to keep.
const QSslCertificate *
TlsCertificateTimelineRecorder::Private::leafOf(const TlsCertificateObservation &observation)
{
    // The received chain steps in only when the verified one is empty; a null first certificate in
    // the verified chain is not replaced from it.
    const QList<QSslCertificate> &chain = observation.verifiedChain.isEmpty()
                                              ? observation.receivedChain
                                              : observation.verifiedChain;
    if (chain.isEmpty() || chain.first().isNull() || chain.first().toDer().isEmpty())
        return nullptr;
    // Points into the observation's own list, so it is valid only while that observation lives
    // unchanged.
    return &chain.first();
}
