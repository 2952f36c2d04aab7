#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

class QSqlQuery;

// The columns of the TLS certificate timeline's two tables and how a record fills them: each
// table's CREATE statement, its insert with one positional placeholder per column, and the
// binding of one row. Pure functions, any thread.
namespace TlsRecordColumns {

enum class Table { Timeline, Certificates };

QString createTableStatement(Table table);
QString insertStatement(Table table);

// The run identifier and sequence as the timeline row stores them (a run identifier that is
// not a string is null; an absent sequence is 0).
QString runIdOf(const QJsonObject &record);
qint64 sequenceOf(const QJsonObject &record);

// compactJson: the record's compact JSON text, stored as record_json and evidence_json.
void bindTimelineRow(QSqlQuery &insert, const QByteArray &compactJson, const QJsonObject &record);
// One element of a chain; chainKind is "VERIFIED" or "RECEIVED".
void bindCertificateRow(QSqlQuery &insert, const QString &runId, qint64 sequence,
                        const QString &chainKind, const QJsonObject &certificate);

} // namespace TlsRecordColumns
