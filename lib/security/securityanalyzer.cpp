/*
 * Refuses a text over the byte limit, then passes it to one of three analyses picked by number.
 * Failures come back as a map too, with the message under "error", so a caller handles one type
 * whatever happened. The two rewriting functions serve the extraction as well: it refangs its
 * input before scanning and defangs its copy list at the end.
 */
#include "security/securityanalyzer.h"

#include "security/indicatorextraction.h"
#include "security/securityrecognisers.h"
#include "security/textidentification.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace SecurityAnalyzer {
namespace {

QVariantMap tooLarge(qint64 size, qint64 limit)
{
    QVariantMap result = SecurityLimits::limitError(
        QCoreApplication::translate("SecurityAnalyzer", "Text is too large to analyze"), size,
        limit);
    // QVariantMap::insert replaces a value already stored under the key, so this wording, with the
    // size and the limit in it, is the one that stays.
    result.insert(QStringLiteral("error"),
                  QCoreApplication::translate("SecurityAnalyzer",
                                              "Text is too large to analyze (%1 UTF-8 bytes; "
                                              "maximum %2).")
                      .arg(QString::number(size), QString::number(limit)));
    return result;
}

QVariantMap unsupported()
{
    QVariantMap result = baseResult();
    result.insert(QStringLiteral("error"),
                  QCoreApplication::translate("SecurityAnalyzer",
                                              "Unsupported analysis operation."));
    return result;
}

} // namespace

QVariantMap transform(const QString &text, int operation, const SecurityLimits::Policy &policy)
{
    // Counted in UTF-8 bytes, not in QChars: "€" is one QChar but three bytes. A text of exactly
    // the limit still passes.
    const qint64 size = SecurityLimits::utf8Size(text);
    if (size > policy.analyzeBytes)
        return tooLarge(size, policy.analyzeBytes);
    switch (operation) {
    case 0:
        return extractIndicators(text);
    case 1:
        return identifyText(text);
    case 2:
        return decodeJwt(text);
    default:
        return unsupported();
    }
}

QVariantMap transform(const QString &text, int operation)
{
    return transform(text, operation, SecurityLimits::defaults());
}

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
    // Refanging first brings plain and defanged parts to one form. Without it the dot in "a[.]b"
    // would be bracketed a second time, giving "a[[.]]b".
    QString defanged = refangText(text);
    defanged.replace(secureScheme, QStringLiteral("hxxps"));
    defanged.replace(plainScheme, QStringLiteral("hxxp"));
    defanged.replace(u'@', QStringLiteral("[@]"));
    defanged.replace(u'.', QStringLiteral("[.]"));
    return defanged;
}

} // namespace SecurityAnalyzer
