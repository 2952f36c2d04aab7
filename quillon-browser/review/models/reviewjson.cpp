/*
 * Turns stored JSON text into a record that is either valid, with its object and indented text, or
 * invalid with a reason.
 */
#include "review/models/reviewjson.h"

#include <QJsonDocument>
#include <QJsonParseError>

ReviewJsonRecord ReviewJsonRecord::parse(const QString &text)
{
    ReviewJsonRecord record;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        record.error = parseError.errorString();
        return record;
    }
    // A top-level array such as [1] parses without an error and still ends here with valid false.
    if (!document.isObject()) {
        record.error = QStringLiteral("root is not an object");
        return record;
    }
    record.valid = true;
    record.object = document.object();
    record.indented = QString::fromUtf8(document.toJson(QJsonDocument::Indented));
    return record;
}
