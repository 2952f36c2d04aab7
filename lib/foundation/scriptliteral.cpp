#include "foundation/scriptliteral.h"

#include <QJsonArray>
#include <QJsonDocument>

QString ScriptLiteral::string(const QString &text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    QString literal = QString::fromUtf8(array.mid(1, array.size() - 2));
    literal.replace(QLatin1String("</"), QLatin1String("<\\/"));
    literal.replace(QChar(0x2028), QLatin1String("\\u2028"));
    literal.replace(QChar(0x2029), QLatin1String("\\u2029"));
    return literal;
}

QString ScriptLiteral::quotedContent(const QString &text)
{
    const QString literal = string(text);
    QString content = literal.mid(1, literal.size() - 2);
    content.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return content;
}

QString ScriptLiteral::regExp(const QString &pattern, const QString &flags)
{
    return QStringLiteral("new RegExp(%1, %2)").arg(string(pattern), string(flags));
}
