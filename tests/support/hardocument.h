#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QtGlobal>

class QTemporaryDir;

// HAR documents as other producers write them, for the tests of the review:
// plain JSON, bodies as plain text, members in any order.
namespace HarDocument {

// 2025-03-04T05:06:07.089Z, the start of the entries that name no other.
constexpr qint64 BaseStartedMs = 1741064767089;

// A complete GET entry with a plain-text body of four bytes.
QJsonObject entry(const QString &url, int status = 200, qint64 startedMs = BaseStartedMs,
                  double timeMs = 10);

// Sets the member at a dotted path such as "response.content._truncated";
// an undefined value removes it.
void set(QJsonObject *object, const QString &path, const QJsonValue &value);

// {"log":{"version":"1.2","creator":...,"entries":[...]}}, compact.
QByteArray document(const QJsonArray &entries);

// Writes the document into dir under name and returns its path.
QString write(const QTemporaryDir &dir, const QString &name, const QJsonArray &entries);

} // namespace HarDocument
