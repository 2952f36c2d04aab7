/*
 * Reads the stored chunks of a body back, decides its final state from that read and the caller's
 * expectations, and writes state, size, digest and error text to its row. finalize() loads the
 * row, streams the chunks, calls decideOutcome() and storeOutcome(), then links the capture rows.
 * A failed check is an outcome to store like any other, so a result can carry an error code and
 * still be marked committed. That mark is set here only once all the steps have gone through.
 */
#include "bodyfinalizer.h"

#include "database/bodystore/bodystoreattachment.h"
#include "database/bodystore/bodystorequeries.h"
#include "database/bodystore/bodystorereader.h"

#include <QVariant>

#include <algorithm>

using Store = RequestResponseBodyStore;
using Code = RequestResponseBodyStore::ErrorCode;
using FinalOutcome = BodyFinalizer::FinalOutcome;

namespace {

bool isOk(const Store::Result &result)
{
    return result.code == Code::Ok;
}

// What a finalization stores and answers, from the verified read of its chunks.
FinalOutcome decideOutcome(const Store::Result &read, Store::State requested, qint64 expected,
                           const QByteArray &expectedHex,
                           const BodyStoreReader::StreamStats &stats, const QString &callerText)
{
    // A failed read is handled first, because size and digest can be compared only after all
    // chunks were read.
    const Store::State failed = Store::State::StorageError;
    if (!isOk(read))
        return {failed, read.message,
                read.code == Code::DatabaseError ? Code::StorageFailure : Code::IntegrityError};
    // Size and digest are checked only when Complete is requested, since an incomplete body may
    // well be shorter. A negative size or an empty digest means there is nothing to compare. With
    // 100 bytes expected and 80 read, the body ends as a storage error.
    if (requested == Store::State::Complete && expected >= 0 && expected != stats.bytes)
        return {failed,
                QStringLiteral("body size mismatch: expected %1, captured %2")
                    .arg(expected)
                    .arg(stats.bytes),
                Code::IntegrityError};
    if (requested == Store::State::Complete && !expectedHex.isEmpty()
        && expectedHex != stats.digestHex)
        return {failed, QStringLiteral("body SHA-256 mismatch"), Code::IntegrityError};
    // A caller's text is kept; these defaults make sure that a body which did not complete has
    // some explanation in its row.
    if (requested == Store::State::Incomplete && callerText.isEmpty())
        return {requested, QStringLiteral("capture incomplete")};
    if (requested == Store::State::StorageError && callerText.isEmpty())
        return {requested, QStringLiteral("body capture storage error")};
    return {requested, callerText};
}

} // namespace

BodyFinalizer::BodyFinalizer(BodyStoreAttachment &attachment, BodyStoreQueries &queries,
                             BodyStoreReader &reader)
    : m_fb(attachment), m_queries(queries), m_reader(reader)
{}

QByteArray BodyFinalizer::normalizedSha256(const QByteArray &given, bool *valid)
{
    *valid = true;
    // No digest given is valid and turns the comparison off.
    if (given.isEmpty())
        return QByteArray();
    // Exactly 32 bytes are taken as the raw digest, even if they look like hex text. Anything else
    // is cleaned as text, so "AB:CD" becomes "abcd", which then fails the length test below.
    QByteArray hex = given.size() == 32
                         ? given.toHex()
                         : given.trimmed().toLower().replace(':', "").replace(' ', "");
    const bool allHex = std::all_of(hex.cbegin(), hex.cend(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    });
    *valid = hex.size() == 64 && allHex;
    return hex;
}

Store::Result BodyFinalizer::finalize(const Store::BodyKey &key, Store::State state,
                                      qint64 expectedSize, const QByteArray &expectedHex,
                                      const QString &errorText)
{
    Store::BodyInfo info;
    Store::Result loaded = m_queries.loadBody(key, &info);
    if (!isOk(loaded))
        return loaded;
    // A body is finalized once; a later call gets a conflict together with the loaded body's
    // details.
    if (info.state != Store::State::Open)
        return BodyStoreQueries::withBody(
            BodyStoreQueries::failure(Code::Conflict,
                                      QStringLiteral("body has already been finalized")),
            info);
    BodyStoreReader::StreamStats stats;
    const Store::Result read = m_reader.streamChunks(info.id, {}, -1, &stats);
    // A size given now, including 0, wins over the one stored in the row; a negative one falls
    // back to it.
    const qint64 expected = expectedSize >= 0 ? expectedSize : info.expectedSize;
    // When the read fails before its first byte, the row's own figures are used, so that the
    // update does not replace a captured size of 5000 with 0.
    if (!isOk(read) && stats.bytes == 0 && info.capturedSize > 0) {
        stats.bytes = info.capturedSize;
        stats.chunks = info.nextSequence;
        stats.digestHex = info.sha256;
    }
    const FinalOutcome outcome
        = decideOutcome(read, state, expected, expectedHex, stats, errorText);
    const Store::Result stored = storeOutcome(info.id, outcome, expected, stats);
    if (!isOk(stored))
        return stored;
    const Store::Result linked = m_queries.linkCaptureRows(info.id, key, stats.bytes);
    if (!isOk(linked))
        return linked;
    // failure() builds the successful result too, with code Ok and an empty text. A default text
    // such as "capture incomplete" therefore reaches the row but not an Ok result.
    Store::Result result = BodyStoreQueries::failure(
        outcome.code, outcome.code == Code::Ok ? QString() : outcome.text);
    result.bodyId = info.id;
    result.nextSequence = stats.chunks;
    result.capturedSize = stats.bytes;
    result.committedSize = stats.bytes;
    // Set even if the outcome is an error: the error state is now in the row and would be lost if
    // the caller rolled back.
    result.committed = true;
    return result;
}

Store::Result BodyFinalizer::storeOutcome(qint64 bodyId, const FinalOutcome &outcome,
                                          qint64 expected,
                                          const BodyStoreReader::StreamStats &stats)
{
    const qint64 now = BodyStoreQueries::now();
    // The condition on the state keeps the update from overwriting a row that is already final.
    if (!m_fb.exec(QStringLiteral(
                       "UPDATE \"RRBody\" SET \"State\" = ?, \"ExpectedSize\" = ?, "
                       "\"CapturedSize\" = ?, \"NextSequence\" = ?, \"SHA256\" = ?, "
                       "\"ErrorText\" = ?, \"UpdatedUtc\" = ?, \"CompletedUtc\" = ? WHERE "
                       "\"ID\" = ? AND \"State\" = 'open'"),
                   {Store::stateName(outcome.state), BodyStoreQueries::nullable(expected),
                    stats.bytes, stats.chunks,
                    BodyStoreQueries::nullable(QString::fromLatin1(stats.digestHex)),
                    BodyStoreQueries::nullable(outcome.text), now, now, bodyId}))
        return m_queries.attachmentFailure(QStringLiteral("finalize logical body"));
    return Store::Result();
}
