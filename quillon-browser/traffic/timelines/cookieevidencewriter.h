#pragma once

#include "traffic/timelines/sqliteevidencedatabase.h"
#include "traffic/timelines/sqliteevidenceoutcome.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QSqlQuery;

// The only writer of a cookie timeline artifact (SQLite): one committed transaction with a
// full flush per record (into the write-ahead log, which the sealing moves into the file
// and removes), a count of what it was asked to write, and the sealing checks at the end.
// Lives on its own thread, which alone owns the connection and its statements; every
// operation runs there (the recorder calls in with queued and blocking calls). Failures are
// recorded, reported once through the callback and make the final report unsuccessful;
// nothing here throws or deletes the file.
class CookieEvidenceWriter : public QObject
{
    Q_OBJECT

public:
    using ErrorCallback = std::function<void(const QString &message)>;

    using FinalizationReport = SqliteEvidenceOutcome::Report;

    CookieEvidenceWriter(const QString &path, ErrorCallback onError);
    ~CookieEvidenceWriter() override;

    // Opens the file and answers the sequence of the row written last, or none.
    std::optional<quint64> previousSequence();
    // serialized: the compact JSON text of record, stored as evidence_json.
    bool writeRecord(const QByteArray &serialized, const QJsonObject &record);
    // Seals once (when not yet finalised), then answers the report.
    FinalizationReport finalizeAndReport();
    // Sealing checks while open, close, sidecar check. The caller sets finalised first.
    void finalizeArtifact();

    bool isFinalized() const { return m_outcome.isFinalized(); }
    void setFinalized() { m_outcome.setFinalized(); }

private:
    bool insertRecord(const QByteArray &serialized, const QJsonObject &record);
    bool recordFailure(const QString &message);

    // Opening and schema.
    bool ensureOpen();
    bool enableDeleteJournal();
    bool enableWriteAheadLog();
    bool initializeSchema();
    bool createSchemaObjects();
    bool writeArtifactMetadata();
    bool verifyRequiredColumns();
    bool prepareInsert();
    bool execStatements(const QStringList &statements);
    void closeDatabase();

    QString m_path;
    SqliteEvidenceOutcome m_outcome;
    SqliteEvidenceDatabase m_sqlite;
    std::unique_ptr<QSqlQuery> m_insert;
    QString m_runId;
    quint64 m_writeAttempts = 0;
    quint64 m_lastAttemptedSequence = 0;
};
