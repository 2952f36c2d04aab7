#include "traffic/timelines/cookieevidencewriter.h"
#include "traffic/timelines/cookierecordcolumns.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

CookieEvidenceWriter::CookieEvidenceWriter(const QString &path, ErrorCallback onError)
    : m_path(path)
    , m_outcome(std::move(onError))
{
}

// Also unregisters a connection left open, so that the file is not held past the writer.
CookieEvidenceWriter::~CookieEvidenceWriter()
{
    closeDatabase();
}

std::optional<quint64> CookieEvidenceWriter::previousSequence()
{
    if (!ensureOpen())
        return std::nullopt;
    QSqlQuery query(m_sqlite.database());
    if (!query.exec(QStringLiteral(
            "SELECT sequence FROM timeline_records ORDER BY rowid DESC LIMIT 1"))) {
        recordFailure(QStringLiteral("Cannot read previous cookie SQLite sequence in '%1': %2")
                          .arg(m_path, query.lastError().text()));
        return std::nullopt;
    }
    if (!query.next())
        return std::nullopt;
    return query.value(0).toULongLong();
}

bool CookieEvidenceWriter::writeRecord(const QByteArray &serialized, const QJsonObject &record)
{
    if (m_outcome.isFinalized())
        return recordFailure(QStringLiteral("Cookie timeline write attempted after finalization"));
    const QString runId = record.value(QLatin1String("runId")).toString();
    const quint64 sequence = quint64(record.value(QLatin1String("sequence")).toInteger());
    if (m_runId.isEmpty())
        m_runId = runId;
    else if (runId != m_runId)
        recordFailure(QStringLiteral("Cookie timeline writer received mixed run identifiers"));
    ++m_writeAttempts;
    m_lastAttemptedSequence = sequence;
    return insertRecord(serialized, record);
}

bool CookieEvidenceWriter::insertRecord(const QByteArray &serialized, const QJsonObject &record)
{
    if (!ensureOpen())
        return false;
    const QString sequence = record.value(QLatin1String("sequence")).toVariant().toString();
    QString transactionError;
    if (!m_sqlite.transaction(&transactionError))
        return recordFailure(
            QStringLiteral("Cannot begin cookie SQLite record transaction '%1': %2")
                .arg(m_path, transactionError));
    CookieRecordColumns::bindRecord(*m_insert, serialized, record);
    if (!m_insert->exec()) {
        const QString reason = m_insert->lastError().text();
        m_sqlite.rollback();
        return recordFailure(QStringLiteral("Cannot insert cookie timeline sequence %1 into "
                                            "'%2': %3")
                                 .arg(sequence, m_path, reason));
    }
    m_insert->finish();
    QString reason;
    if (m_sqlite.commit(&reason))
        return true;
    m_sqlite.rollback();
    return recordFailure(QStringLiteral("Cannot durably commit cookie timeline sequence %1 to "
                                        "'%2': %3")
                             .arg(sequence, m_path, reason));
}

bool CookieEvidenceWriter::recordFailure(const QString &message)
{
    return m_outcome.fail(message);
}

CookieEvidenceWriter::FinalizationReport CookieEvidenceWriter::finalizeAndReport()
{
    if (m_outcome.finalizeOnce())
        finalizeArtifact();
    return m_outcome.report();
}
