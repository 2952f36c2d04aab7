#include "harbodywriter.h"

#include "harbodyreferences.h"
#include "haroutputsink.h"

#include "database/bodystore/bodydigest.h"

#include <limits>

namespace {

constexpr qint64 kChunkBytes = 65536;

} // namespace

HarBodyWriter::HarBodyWriter(HarOutputSink &sink, HarRecorder::BodyChunkReader *reader)
    : m_sink(sink), m_reader(reader)
{
}

bool HarBodyWriter::writeBodyObject(const QJsonObject &baseMembers,
                                    const HarRecorder::BodyReference &reference,
                                    const QString &encodingKey, QString *error)
{
    const QByteArray base = HarOutputSink::members(baseMembers);
    if (!m_sink.write("{" + base))
        return false;
    // Nothing stored and a storage error: there is no text to vouch for.
    const bool withText =
        !HarBodyReferences::isStorageError(reference.captureState) || reference.capturedSize > 0;
    QString digest;
    if (withText) {
        if (!m_sink.write(QByteArray(base.isEmpty() ? "" : ",") + "\"text\":\"")
            || !streamText(reference, &digest, error) || !m_sink.write("\""))
            return false;
    }
    const QByteArray capture =
        HarOutputSink::members(captureMembers(reference, withText, digest, encodingKey));
    const bool separate = !capture.isEmpty() && (withText || !base.isEmpty());
    return m_sink.write((separate ? "," : "") + capture + "}");
}

QJsonObject HarBodyWriter::captureMembers(const HarRecorder::BodyReference &reference,
                                          bool withText, const QString &digest,
                                          const QString &encodingKey) const
{
    QJsonObject members{
        {QStringLiteral("_captureState"), HarBodyReferences::stateName(reference.captureState)},
        {QStringLiteral("_capturedSize"), reference.capturedSize}};
    if (reference.totalSize >= 0)
        members.insert(QStringLiteral("_totalSize"), reference.totalSize);
    if (!reference.error.isEmpty())
        members.insert(QStringLiteral("_error"), reference.error);
    if (withText) {
        members.insert(QStringLiteral("_sha256"), digest);
        members.insert(QStringLiteral("_sha256Scope"),
                       reference.captureState == HarRecorder::Complete
                           ? QStringLiteral("complete-body")
                           : QStringLiteral("captured-bytes"));
        members.insert(encodingKey, QStringLiteral("base64"));
    }
    return members;
}

bool HarBodyWriter::streamText(const HarRecorder::BodyReference &reference, QString *digest,
                               QString *error)
{
    const QString name = HarBodyReferences::directionName(reference.direction);
    BodyDigest hash;
    if (reference.capturedSize > 0) {
        if (!m_reader) {
            *error = QStringLiteral("No ordered body reader is configured for a non-empty %1 "
                                    "body.")
                         .arg(name);
            return false;
        }
        if (!streamChunks(reference, hash, error))
            return false;
    }
    *digest = QString::fromLatin1(hash.hexResult());
    if (digest->isEmpty()) {
        *error = QStringLiteral("Could not compute the stored %1 body SHA-256.").arg(name);
        return false;
    }
    if (!reference.sha256.isEmpty() && reference.sha256.compare(*digest, Qt::CaseInsensitive)) {
        *error = QStringLiteral("The stored %1 body SHA-256 does not match its reference.")
                     .arg(name);
        return false;
    }
    return true;
}

bool HarBodyWriter::streamChunks(const HarRecorder::BodyReference &reference,
                                 BodyDigest &hash, QString *error)
{
    qint64 position = 0;
    QByteArray carry; // at most two bytes: base64 goes out in groups of three
    for (;;) {
        const HarRecorder::BodyChunk chunk = m_reader->read(reference, position, kChunkBytes);
        *error = checkChunk(chunk, reference, position);
        if (!error->isEmpty())
            return false;
        if (!chunk.data.isEmpty()) {
            hash.addData(chunk.data);
            carry += chunk.data;
            const qsizetype whole = carry.size() - carry.size() % 3;
            if (!m_sink.write(carry.left(whole).toBase64()))
                return false;
            carry.remove(0, whole);
            if (position > std::numeric_limits<qint64>::max() - chunk.data.size()) {
                *error = QStringLiteral(
                    "The stored body offset exceeded the supported 64-bit range.");
                return false;
            }
            position += chunk.data.size();
        }
        if (chunk.atEnd)
            break;
    }
    if (position != reference.capturedSize) {
        *error = QStringLiteral("The stored %1 body ended at %2 bytes, expected %3.")
                     .arg(HarBodyReferences::directionName(reference.direction))
                     .arg(position)
                     .arg(reference.capturedSize);
        return false;
    }
    return m_sink.write(carry.toBase64());
}

QString HarBodyWriter::checkChunk(const HarRecorder::BodyChunk &chunk,
                                  const HarRecorder::BodyReference &reference,
                                  qint64 position) const
{
    const QString name = HarBodyReferences::directionName(reference.direction);
    if (!chunk.error.isEmpty())
        return QStringLiteral("Could not read the stored %1 body at offset %2: %3")
            .arg(name)
            .arg(position)
            .arg(chunk.error);
    if (chunk.offset != position)
        return QStringLiteral("The stored %1 body contains a gap or duplicate at offset %2.")
            .arg(name)
            .arg(position);
    if (chunk.data.size() > kChunkBytes)
        return QStringLiteral("The stored %1 body reader returned an oversized chunk.").arg(name);
    if (chunk.data.isEmpty() && !chunk.atEnd)
        return QStringLiteral("The stored %1 body reader made no progress.").arg(name);
    if (chunk.data.size() > reference.capturedSize - position)
        return QStringLiteral("The stored %1 body exceeds its declared captured size.")
            .arg(name);
    return {};
}
