#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariant>

// How a JSON member of an evidence record becomes an SQLite column value, the same for every
// timeline artifact. Pure functions, any thread.
namespace SqliteEvidenceValue {

QString compactJson(const QJsonObject &object);
QString compactJson(const QJsonArray &array);
// The value unchanged: a string as text, an integral number as a 64-bit integer, any other
// number as a real, true and false as 1 and 0, an array or object as its compact JSON text;
// null or absent gives a null variant (SQL NULL).
QVariant fromJson(const QJsonValue &value);

} // namespace SqliteEvidenceValue
