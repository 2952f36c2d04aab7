#include "rules/xaptregexguard.h"

namespace XAPTRegexGuard {

bool hasNestedRepetition(const QString &pattern)
{
    // Built per call: a shared expression object is not safe across threads.
    const QRegularExpression nested(
        QStringLiteral(R"(\([^)]*[\+\*][^)]*\)\s*(?:[\+\*]|\{\d+(?:,\d*)?\}))"));
    return nested.match(pattern).hasMatch();
}

QRegularExpression compiled(const QString &pattern)
{
    return QRegularExpression(pattern, QRegularExpression::DontCaptureOption
                                           | QRegularExpression::UseUnicodePropertiesOption);
}

} // namespace XAPTRegexGuard
