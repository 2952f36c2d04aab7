#include "traffic/timelines/sqliteevidencevalue.h"

#include <QJsonDocument>

namespace SqliteEvidenceValue {

namespace {

// A JSON number is integral when it converts to a 64-bit integer without loss, which
// toInteger tells by not falling back to either default.
bool isIntegral(const QJsonValue &value)
{
    return value.toInteger(0) == value.toInteger(1);
}

} // namespace

QString compactJson(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QString compactJson(const QJsonArray &array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QVariant fromJson(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        return isIntegral(value) ? QVariant(value.toInteger()) : QVariant(value.toDouble());
    case QJsonValue::Bool:
        return int(value.toBool());
    case QJsonValue::Array:
        return compactJson(value.toArray());
    case QJsonValue::Object:
        return compactJson(value.toObject());
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return {};
}

} // namespace SqliteEvidenceValue
