/*
 * Parses untrusted JSON in stages: size, UTF-8, Qt's parser, then StrictJsonScanner for what Qt
 * tolerates. The scanner relies on Qt having accepted the syntax, so it must run last; the object
 * is handed out only once every stage has passed.
 */
#include "strictjson.h"

#include "rulepackage/strictjsonscanner.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringDecoder>

namespace {

bool isValidUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion to QString runs the decoder; hasError() means nothing before it.
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

} // namespace

StrictJsonResult parseStrictJsonObject(const QByteArray &bytes, qint64 maximum)
{
    StrictJsonResult result;
    if (maximum >= 0 && (bytes.isEmpty() || bytes.size() > maximum))
        return result;
    if (!isValidUtf8(bytes))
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
