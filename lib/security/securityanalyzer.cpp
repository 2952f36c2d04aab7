#include "security/securityanalyzer.h"

#include <QRegularExpression>

namespace SecurityAnalyzer {

QString refangText(const QString &text)
{
    static const QRegularExpression secureScheme(QStringLiteral(R"(\bhxxps(?=://))"),
                                                 QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression plainScheme(QStringLiteral(R"(\bhxxp(?=://))"),
                                                QRegularExpression::CaseInsensitiveOption);
    // One pattern, not three replacements: "{[.]}" must give "{.}", not ".".
    static const QRegularExpression bracketedDot(QStringLiteral(R"((?:\[\.\]|\(\.\)|\{\.\}))"));
    QString refanged = text;
    refanged.replace(secureScheme, QStringLiteral("https"));
    refanged.replace(plainScheme, QStringLiteral("http"));
    refanged.replace(bracketedDot, QStringLiteral("."));
    refanged.replace(QStringLiteral("[@]"), QStringLiteral("@"));
    return refanged;
}

QString defangText(const QString &text)
{
    static const QRegularExpression secureScheme(QStringLiteral(R"(\bhttps(?=://))"),
                                                 QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression plainScheme(QStringLiteral(R"(\bhttp(?=://))"),
                                                QRegularExpression::CaseInsensitiveOption);
    QString defanged = refangText(text);
    defanged.replace(secureScheme, QStringLiteral("hxxps"));
    defanged.replace(plainScheme, QStringLiteral("hxxp"));
    defanged.replace(u'@', QStringLiteral("[@]"));
    defanged.replace(u'.', QStringLiteral("[.]"));
    return defanged;
}

} // namespace SecurityAnalyzer
