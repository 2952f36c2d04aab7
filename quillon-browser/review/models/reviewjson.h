#pragma once

#include <QJsonObject>
#include <QString>

// A stored evidence record parsed from its UTF-8 text: the object, or the parser's message
// ("root is not an object" for valid JSON of another kind).
struct ReviewJsonRecord
{
    bool valid = false;
    QJsonObject object;
    QString error;
    QString indented; // four blanks per level, keys sorted, ending with a line break

    static ReviewJsonRecord parse(const QString &text);
};
