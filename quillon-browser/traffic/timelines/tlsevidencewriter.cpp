/*
 * Writes each queued record and its certificates to SQLite in one transaction, and in the end
 * checks and closes the file. writeRecord keeps the run id, the count and the last sequence
 * number, which finalizeFile later compares with what the database holds. The file is opened by
 * the first record, not by the constructor. Failures go through reportFailure into the shared
 * outcome, and after one of them openIfNeeded lets no further record in.
 */
#include "traffic/timelines/tlsevidencewriter.h"
#include "traffic/timelines/sqliteevidencesealing.h"
#include "traffic/timelines/tlsrecordcolumns.h"

#include <QJsonArray>
#include <QSqlError>
#include <QSqlQuery>

namespace {

const QString RunIncomplete =
    QStringLiteral("TLS SQLite current-run completeness check failed for '%1'");
const QString ForeignKeysBroken = QStringLiteral("TLS SQLite foreign_key_check failed for '%1'");

// The texts are matched by position, so their order must follow the fields of Wording. The shared
// strings have to stay defined above, since objects in one source file are initialised from top to
// bottom.
const SqliteEvidenceSealing::Wording SealingWording{
    RunIncomplete,
    RunIncomplete,
    QStringLiteral("Cannot quick_check TLS SQLite '%1': %2"),
    QStringLiteral("TLS SQLite quick_check failed for '%1': %2"),
    QStringLiteral("Cannot integrity_check TLS SQLite '%1': %2"),
    QStringLiteral("TLS SQLite integrity_check failed for '%1': %2"),
    ForeignKeysBroken,
    ForeignKeysBroken,
    QStringLiteral("TLS SQLite finalization left sidecars beside '%1': %2"),
    QStringLiteral("Cannot return TLS SQLite '%1' to DELETE journal mode: %2"),
};

} // namespace

TlsEvidenceWriter::TlsEvidenceWriter(const QString &path, ErrorCallback onError)
    : m_path(path)
    , m_outcome(std::move(onError))
{
}

// A connection still open is closed and unregistered with the database member.
TlsEvidenceWriter::~TlsEvidenceWriter() = default;

bool TlsEvidenceWriter::writeRecord(const QByteArray &compactJson, const QJsonObject &record)
{
    if (m_outcome.isFinalized())
        return reportFailure(QStringLiteral("TLS certificate write attempted after finalization"));
    const QString runId = record.value(QLatin1String("runId")).toString();
    // The first record fixes the run; the completeness check covers a single run id, so a record
    // of another run is refused before it is counted.
    if (m_runId.isEmpty())
        m_runId = runId;
    else if (runId != m_runId)
        return reportFailure(QStringLiteral("TLS writer received mixed run identifiers"));
    // Counted before the row is written: the completeness check then sees a lost record.
    ++m_writtenCount;
    // Also noted before the insert. Records numbered 1 to 3 leave both the count and this value at
    // 3, even if the third one fails to reach the table.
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
    // No rollback here, because insertTimelineRow has already done it; insertChain leaves it to
    // this method.
    if (!insertTimelineRow(compactJson, record))
        return false;
    const QString runId = TlsRecordColumns::runIdOf(record);
    const qint64 sequence = TlsRecordColumns::sequenceOf(record);
    // The timeline row goes in first so that its certificate rows have a parent to refer to. A
    // certificate present in both chains is stored twice, told apart by the chain kind.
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
        // The error text is copied first, since finish() can clear it. The statement is then
        // finished so that it is no longer active when the transaction is rolled back.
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
    // A record without this key, such as SESSION_END, gives an empty array and adds no certificate
    // rows.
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

// Can be asked more than once: the first request seals the file, and later ones only get the same
// outcome reported again.
TlsEvidenceWriter::FinalizationAnswer TlsEvidenceWriter::finalizeRequest()
{
    if (m_outcome.finalizeOnce())
        finalizeFile();
    return m_outcome.report();
}

// After a failure the file only leaves the log, and only the sidecar check runs: its records
// are left as the failure left them.
void TlsEvidenceWriter::finalizeFile()
{
    const SqliteEvidenceSealing sealing(m_path, SealingWording, m_outcome);
    // Without an open connection, for instance when no record ever arrived, both this step and the
    // content check are skipped.
    if (m_sqlite.isOpen())
        sealing.returnToDeleteJournal(m_sqlite);
    if (m_sqlite.isOpen() && !m_outcome.failed())
        sealing.checkContents(m_sqlite, {m_runId, m_writtenCount, quint64(m_lastSequence)});
    // Closed before the sidecar check, because an open connection may still keep files beside the
    // database.
    closeConnection();
    sealing.checkSidecars();
}

void TlsEvidenceWriter::closeConnection()
{
    m_sqlite.close();
    m_outcome.setClosed();
}

// Hands back the outcome's result, so that callers can report a failure and return false in one
// statement.
bool TlsEvidenceWriter::reportFailure(const QString &message)
{
    return m_outcome.fail(message);
}
