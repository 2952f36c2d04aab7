#include "bodytransformspecs.h"

namespace {

XAPTBodyTransformSpec made(XAPTBodyTransformSpec::Mode mode, const QString &pattern,
                           const QString &replacement, bool caseSensitive)
{
    XAPTBodyTransformSpec spec;
    spec.ruleId = QStringLiteral("transform-rule");
    spec.ruleName = QStringLiteral("Transform rule");
    spec.action = QStringLiteral("TranslateOnReceive");
    spec.mode = mode;
    spec.pattern = pattern;
    spec.replacement = replacement;
    spec.caseSensitive = caseSensitive;
    return spec;
}

} // namespace

XAPTBodyTransformSpec exactSpec(const QString &pattern, const QString &replacement,
                                bool caseSensitive)
{
    return made(XAPTBodyTransformSpec::Exact, pattern, replacement, caseSensitive);
}

XAPTBodyTransformSpec regexSpec(const QString &pattern, const QString &replacement,
                                bool caseSensitive)
{
    return made(XAPTBodyTransformSpec::Regex, pattern, replacement, caseSensitive);
}
