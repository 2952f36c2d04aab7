#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

class QSqlQuery;

// The 66 columns of the cookie timeline's timeline_records table and how a record fills
// them: the table's CREATE statement, the insert with one positional placeholder per
// column, and the binding of one record to that insert.
namespace CookieRecordColumns {

QString createTableStatement();
QString insertStatement();
// serialized: the record's compact JSON text, bound to evidence_json as UTF-8.
void bindRecord(QSqlQuery &insert, const QByteArray &serialized, const QJsonObject &record);

} // namespace CookieRecordColumns
