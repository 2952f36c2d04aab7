#include "traffic/timelines/tlsevidencewriter.h"
#include "traffic/timelines/tlsrecordcolumns.h"

#include <QJsonArray>
#include <QSqlError>
#include <QSqlQuery>

TlsEvidenceWriter::TlsEvidenceWriter(const QString &path, ErrorCallback onError)
    : m_path(path)
    , m_onError(std::move(onError))
{
}

// A connection still open is closed and unregistered with the database member.
TlsEvidenceWriter::~TlsEvidenceWriter() = default;

bool TlsEvidenceWriter::writeRecord(const QByteArray &compactJson, const QJsonObject &record)
{
    if (m_finalized)
        return reportFailure(QStringLiteral("TLS certificate write attempted after finalization"));
    const QString runId = record.value(QLatin1String("runId")).toString();
    if (m_runId.isEmpty())
        m_runId = runId;
    else if (runId != m_runId)
        return reportFailure(QStringLiteral("TLS writer received mixed run identifiers"));
    // Counted before the row is written: the completeness check then sees a lost record.
    ++m_writtenCount;
    m_lastSequence = record.value(QLatin1String("sequence")).toInteger();
    return insertRecord(compactJson, record);
}

bool TlsEvidenceWriter::insertRecord(const QByteArray &compactJson, const QJsonObject &record)
{
    if (!openIfNeeded())
        return false;
    QString reason;
    if (!m_sqlite.transaction(&reason))
        return reportFailure(QStringLiteral("Cannot begin TLS SQLite record transaction '%1': %2")
                                 .arg(m_path, reason));
    if (!insertTimelineRow(compactJson, record))
        return false;
    const QString runId = TlsRecordColumns::runIdOf(record);
    const qint64 sequence = TlsRecordColumns::sequenceOf(record);
    if (!insertChain(record, runId, sequence, QStringLiteral("VERIFIED"),
                     QStringLiteral("verifiedChain"))
        || !insertChain(record, runId, sequence, QStringLiteral("RECEIVED"),
                        QStringLiteral("receivedChain"))) {
        m_sqlite.rollback();
        return false;
    }
    if (m_sqlite.commit(&reason))
        return true;
    m_sqlite.rollback();
    return reportFailure(
        QStringLiteral("Cannot commit TLS timeline record '%1': %2").arg(m_path, reason));
}

// Inside the record's transaction; a failure rolls it back.
bool TlsEvidenceWriter::insertTimelineRow(const QByteArray &compactJson, const QJsonObject &record)
{
    QSqlQuery insert(m_sqlite.database());
    if (!insert.prepare(TlsRecordColumns::insertStatement(TlsRecordColumns::Table::Timeline))) {
        const QString reason = insert.lastError().text();
        insert.finish();
        m_sqlite.rollback();
        return reportFailure(
            QStringLiteral("Cannot prepare TLS timeline insert '%1': %2").arg(m_path, reason));
    }
    TlsRecordColumns::bindTimelineRow(insert, compactJson, record);
    if (insert.exec())
        return true;
    const QString reason = insert.lastError().text();
    insert.finish();
    m_sqlite.rollback();
    return reportFailure(
        QStringLiteral("Cannot insert TLS timeline record '%1': %2").arg(m_path, reason));
}

bool TlsEvidenceWriter::insertChain(const QJsonObject &record, const QString &runId,
                                    qint64 sequence, const QString &chainKind,
                                    const QString &chainKey)
{
    const QJsonArray chain = record.value(chainKey).toArray();
    QSqlQuery insert(m_sqlite.database());
    // Prepared even for an empty chain, so a broken table fails every record alike.
    if (!insert.prepare(TlsRecordColumns::insertStatement(TlsRecordColumns::Table::Certificates)))
        return reportFailure(QStringLiteral("Cannot prepare TLS certificate child insert '%1': %2")
                                 .arg(m_path, insert.lastError().text()));
    for (const QJsonValue &certificate : chain) {
        TlsRecordColumns::bindCertificateRow(insert, runId, sequence, chainKind,
                                             certificate.toObject());
        if (!insert.exec())
            return reportFailure(QStringLiteral("Cannot insert TLS certificate child in '%1': %2")
                                     .arg(m_path, insert.lastError().text()));
    }
    return true;
}

TlsEvidenceWriter::FinalizationAnswer TlsEvidenceWriter::finalizeRequest()
{
    if (!m_finalized) {
        m_finalized = true;
        finalizeFile();
    }
    FinalizationAnswer answer;
    answer.ok = !m_failed;
    answer.clean = m_finalized && m_opened && m_closed && !m_failed;
    answer.text = m_lastError;
    return answer;
}

void TlsEvidenceWriter::finalizeFile()
{
    if (m_sqlite.isOpen() && !m_failed) {
        // Every check runs and reports its own failure, whatever the others found.
        checkRunCompleteness();
        checkPragmaResult(QStringLiteral("PRAGMA quick_check"), QStringLiteral("ok"),
                          QStringLiteral("quick_check"));
        checkPragmaResult(QStringLiteral("PRAGMA integrity_check"), QStringLiteral("ok"),
                          QStringLiteral("integrity_check"));
        checkForeignKeys();
    }
    closeConnection();
    checkSidecars();
}

bool TlsEvidenceWriter::checkRunCompleteness()
{
    const SqliteEvidenceDatabase::RunCount run = m_sqlite.runCount(m_runId);
    // NULL, the maximum of no row, reads as 0.
    if (run.ran && run.count.toULongLong() == m_writtenCount
        && run.maximum.toLongLong() == m_lastSequence)
        return true;
    return reportFailure(
        QStringLiteral("TLS SQLite current-run completeness check failed for '%1'").arg(m_path));
}

bool TlsEvidenceWriter::checkPragmaResult(const QString &statement, const QString &expected,
                                          const QString &checkName)
{
    const SqliteEvidenceDatabase::Rows result = m_sqlite.firstColumn(statement);
    if (!result.ran)
        return reportFailure(
            QStringLiteral("Cannot %1 TLS SQLite '%2': %3").arg(checkName, m_path, result.error));
    if (result.rows == QStringList{expected})
        return true;
    return reportFailure(QStringLiteral("TLS SQLite %1 failed for '%2': %3")
                             .arg(checkName, m_path, result.rows.join(QStringLiteral("; "))));
}

bool TlsEvidenceWriter::checkForeignKeys()
{
    const SqliteEvidenceDatabase::ForeignKeyViolation check = m_sqlite.foreignKeyCheck();
    if (check.ran && check.firstViolation.isEmpty())
        return true;
    return reportFailure(
        QStringLiteral("TLS SQLite foreign_key_check failed for '%1'").arg(m_path));
}

bool TlsEvidenceWriter::checkSidecars()
{
    const QStringList present = SqliteEvidenceDatabase::sidecarNames(m_path);
    if (present.isEmpty())
        return true;
    return reportFailure(QStringLiteral("TLS SQLite finalization left sidecars beside '%1': %2")
                             .arg(m_path, present.join(QStringLiteral(", "))));
}

void TlsEvidenceWriter::closeConnection()
{
    m_sqlite.close();
    m_closed = true;
}

bool TlsEvidenceWriter::reportFailure(const QString &message)
{
    m_failed = true;
    m_lastError = message;
    if (message == m_lastReportedError)
        return false;
    m_lastReportedError = message;
    if (m_onError)
        m_onError(message);
    return false;
}
