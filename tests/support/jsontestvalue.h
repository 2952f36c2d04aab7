#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QVariant>
#include <QtGlobal>

// A value written as JSON in a test row (a rule list, an option, a number),
// as a file would hold it, turned into what a QML caller would pass. A row
// with bad JSON is a fault of the test, which stops at once.
inline QVariant variantFromJson(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson("[" + json + "]", &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad JSON in a test row: %s", json.constData());
    return document.array().first().toVariant();
}
