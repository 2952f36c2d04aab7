#include "strictjson.h"

#include "rulepackage/packagefields.h"
#include "rulepackage/strictjsonscanner.h"

#include <QJsonDocument>
#include <QJsonParseError>

StrictJsonResult parseStrictJsonObject(const QByteArray &bytes, qint64 maximum)
{
    StrictJsonResult result;
    if (maximum >= 0 && (bytes.isEmpty() || bytes.size() > maximum))
        return result;
    QString text;
    if (!decodeUtf8Exactly(bytes, &text))
        return result;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return result;
    if (!StrictJsonScanner(bytes).scanDocument())
        return result;
    result.object = document.object();
    result.ok = true;
    return result;
}
