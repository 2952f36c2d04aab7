#pragma once

#include "traffic/timelines/sqliteevidencedatabase.h"
#include "traffic/timelines/sqliteevidenceoutcome.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>

// The only writer of a TLS certificate timeline artifact (SQLite): opened lazily at the
// first record, one committed transaction per record (its timeline row with all its
// certificate rows, or nothing) into the write-ahead log, the sealing at the end, which
// returns the file to the rollback journal. Lives on the recorder's writer thread, which
// alone owns the connection; every operation after the constructor runs there. The first failure
// latches: it is reported once through the callback and nothing more is written (no
// retry, no reopening); what was committed before stays.
class TlsEvidenceWriter : public QObject
{
public:
    using ErrorCallback = std::function<void(const QString &message)>;

    using FinalizationAnswer = SqliteEvidenceOutcome::Report;

    TlsEvidenceWriter(const QString &path, ErrorCallback onError);
    ~TlsEvidenceWriter() override;

    // compactJson: the record's compact JSON text, stored as record_json and evidence_json.
    bool writeRecord(const QByteArray &compactJson, const QJsonObject &record);
    // Sets finalized and runs finalizeFile unless already set, then answers.
    FinalizationAnswer finalizeRequest();
    // Checks while open, close, sidecar check.
    void finalizeFile();
    bool isFinalized() const { return m_outcome.isFinalized(); }
    void setFinalized() { m_outcome.setFinalized(); }

private:
    bool openIfNeeded();
    bool createSchema();
    bool checkSchemaVersion();
    bool createSchemaObjects();
    bool writeMetadata();
    bool validateMetadata();
    bool execSetupStatement(const QString &statement);
    bool insertRecord(const QByteArray &compactJson, const QJsonObject &record);
    bool insertChain(const QJsonObject &record, const QString &runId, qint64 sequence,
                     const QString &chainKind, const QString &chainKey);
    bool insertTimelineRow(const QByteArray &compactJson, const QJsonObject &record);
    void closeConnection();
    bool reportFailure(const QString &message);

    QString m_path;
    SqliteEvidenceOutcome m_outcome;
    SqliteEvidenceDatabase m_sqlite; // the connection and its name
    QString m_runId;
    quint64 m_writtenCount = 0;
    qint64 m_lastSequence = 0;
};
