#include "bodychunkbatch.h"

#include "database/bodystore/bodydigest.h"
#include "database/bodystore/bodystorequeries.h"
#include "database/bodystore/bodystoreschema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <limits>

using Store = RequestResponseBodyStore;
using Code = RequestResponseBodyStore::ErrorCode;

namespace {

QString statementSql(BodyChunkBatch::Statement which)
{
    switch (which) {
    case BodyChunkBatch::LoadBody:
        return BodyStoreQueries::loadBodySql();
    case BodyChunkBatch::InsertChunk:
        return QStringLiteral(
            "INSERT INTO \"RRBodyChunk\" (\"BodyId\", \"SequenceNo\", \"ByteOffset\", "
            "\"ByteLength\",  \"ChunkSHA256\", \"Data\") VALUES (?, ?, ?, ?, ?, ?)");
    default:
        return QStringLiteral(
            "UPDATE \"RRBody\" SET \"CapturedSize\" = ?, \"NextSequence\" = ?, "
            "\"UpdatedUtc\" = ? WHERE \"ID\" = ? AND \"State\" = 'open' AND "
            "\"CapturedSize\" = ? AND \"NextSequence\" = ?");
    }
}

} // namespace

BodyChunkBatch::BodyChunkBatch(QSqlDatabase &db) : m_db(db) {}

BodyChunkBatch::~BodyChunkBatch() = default;

QSqlQuery *BodyChunkBatch::statement(Statement which, QString *error)
{
    std::unique_ptr<QSqlQuery> &slot = m_statements[which];
    if (slot)
        return slot.get();
    auto query = std::make_unique<QSqlQuery>(m_db);
    query->setForwardOnly(true);
    if (!query->prepare(statementSql(which))) {
        *error = query->lastError().text();
        return nullptr;
    }
    slot = std::move(query);
    return slot.get();
}

void BodyChunkBatch::clear()
{
    for (std::unique_ptr<QSqlQuery> &slot : m_statements)
        slot.reset();
    m_open = false;
    m_pendingBytes = 0;
    m_pendingChunks = 0;
    m_bodies.clear();
    m_committedAtEntry.clear();
}

Store::Result BodyChunkBatch::open()
{
    if (m_open)
        return Store::Result();
    if (!m_db.transaction())
        return BodyStoreQueries::failure(
            Code::DatabaseError,
            BodyStoreSchema::failureText(QStringLiteral("begin body chunk batch"),
                                         m_db.lastError().text()));
    m_open = true;
    return Store::Result();
}

void BodyChunkBatch::closeIfEmpty()
{
    if (!m_open || m_pendingChunks > 0)
        return;
    m_db.rollback();
    clear();
}

void BodyChunkBatch::enter(qint64 bodyId, qint64 capturedSize)
{
    m_bodies.insert(bodyId);
    if (!m_committedAtEntry.contains(bodyId))
        m_committedAtEntry.insert(bodyId, capturedSize);
}

bool BodyChunkBatch::full(const Store::Options &options) const
{
    return m_pendingBytes >= options.batchMaxBytes || m_pendingChunks >= options.batchMaxChunks;
}

Store::Result BodyChunkBatch::write(qint64 bodyId, qint64 sequence, qint64 offset,
                                    const QByteArray &data)
{
    const qint64 maxValue = std::numeric_limits<qint64>::max();
    if (m_pendingChunks == maxValue || m_pendingBytes > maxValue - data.size())
        return fail(QStringLiteral("body chunk batch counters overflowed"));
    QString error;
    QSqlQuery *insert = statement(InsertChunk, &error);
    if (insert) {
        const QVariant values[] = {bodyId, sequence, offset, qint64(data.size()),
                                   QString::fromLatin1(BodyDigest::hex(data)), data};
        for (int i = 0; i < 6; ++i)
            insert->bindValue(i, values[i]);
    }
    if (!insert || !insert->exec())
        return fail(BodyStoreSchema::failureText(QStringLiteral("insert body chunk"),
                                                 insert ? insert->lastError().text() : error));
    const Store::Result advanced = advanceBody(bodyId, sequence, offset, data.size());
    if (advanced.code != Code::Ok)
        return advanced;
    m_pendingChunks += 1;
    m_pendingBytes += data.size();
    return Store::Result();
}

// Compare-and-set, so that an append racing another change of the body is caught.
Store::Result BodyChunkBatch::advanceBody(qint64 bodyId, qint64 sequence, qint64 offset,
                                          qint64 length)
{
    QString error;
    QSqlQuery *advance = statement(AdvanceBody, &error);
    if (advance) {
        const qint64 values[] = {offset + length, sequence + 1, BodyStoreQueries::now(),
                                 bodyId,          offset,       sequence};
        for (int i = 0; i < 6; ++i)
            advance->bindValue(i, values[i]);
    }
    if (!advance || !advance->exec())
        return fail(BodyStoreSchema::failureText(QStringLiteral("advance logical body"),
                                                 advance ? advance->lastError().text() : error));
    if (advance->numRowsAffected() != 1)
        return fail(QStringLiteral("logical body changed while appending a chunk"));
    return Store::Result();
}

Store::Result BodyChunkBatch::commit()
{
    if (!m_open)
        return Store::Result();
    if (!m_db.commit())
        return fail(BodyStoreSchema::failureText(QStringLiteral("commit body chunk batch"),
                                                 m_db.lastError().text()));
    clear();
    Store::Result result;
    result.committed = true;
    return result;
}

Store::Result BodyChunkBatch::fail(const QString &message)
{
    m_db.rollback();
    const QList<qint64> bodies = m_bodies.values();
    clear();
    const QString persistError
        = bodies.isEmpty() ? QString() : persistStorageErrors(bodies, message);
    QString text = message;
    if (!persistError.isEmpty())
        text += QStringLiteral("; unable to persist storage-error state: ") + persistError;
    return BodyStoreQueries::failure(Code::StorageFailure, text);
}

QString BodyChunkBatch::persistStorageErrors(const QList<qint64> &bodies, const QString &message)
{
    if (!m_db.transaction())
        return BodyStoreSchema::failureText(QStringLiteral("begin body storage error state"),
                                            m_db.lastError().text());
    const qint64 now = BodyStoreQueries::now();
    for (const qint64 id : bodies) {
        QSqlQuery mark(m_db);
        mark.prepare(QStringLiteral(
            "UPDATE \"RRBody\" SET \"State\" = 'storage-error', \"ErrorText\" = ?, "
            "\"UpdatedUtc\" = ?, \"CompletedUtc\" = ? WHERE \"ID\" = ? AND \"State\" = 'open'"));
        mark.addBindValue(message);
        mark.addBindValue(now);
        mark.addBindValue(now);
        mark.addBindValue(id);
        if (!mark.exec()) {
            const QString error = BodyStoreSchema::failureText(
                QStringLiteral("mark body storage error"), mark.lastError().text());
            m_db.rollback();
            return error;
        }
    }
    if (m_db.commit())
        return QString();
    const QString error = BodyStoreSchema::failureText(
        QStringLiteral("commit body storage error state"), m_db.lastError().text());
    m_db.rollback();
    return error;
}
