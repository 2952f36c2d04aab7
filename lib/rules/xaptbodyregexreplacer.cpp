#include "rules/xaptbodyregexreplacer.h"

XAPTBodyRegexReplacer::XAPTBodyRegexReplacer(const XAPTBodyTransformSpec &spec)
    : XAPTBodyReplacer(spec)
    , m_expression(spec.pattern, spec.caseSensitive ? QRegularExpression::NoPatternOption
                                                    : QRegularExpression::CaseInsensitiveOption)
{
}

bool XAPTBodyRegexReplacer::run(bool final, const XAPTBodyTextSink &sink)
{
    const qsizetype size = pending().size();
    const auto type = final ? QRegularExpression::NormalMatch
                            : QRegularExpression::PartialPreferCompleteMatch;
    // Unchecked, the engine checks the subject from the offset to its end on
    // every call, which makes a run quadratic in its matches.
    const auto options = pending().isValidUtf16()
                             ? QRegularExpression::DontCheckSubjectStringMatchOption
                             : QRegularExpression::NoMatchOption;
    qsizetype from = 0;
    for (Found found = find(from, type, options); found.kind != Found::Nothing;
         found = find(from, type, options)) {
        if (found.kind == Found::Partial) {
            if (!pass(sink, from, found.start))
                return false;
            keepFrom(found.start);
            return true;
        }
        if (found.start == found.end)
            return fail(
                QStringLiteral("Regex patterns that match an empty string are not supported"));
        if (!replace(sink, from, found.start))
            return false;
        from = found.end;
    }
    if (!pass(sink, from, size))
        return false;
    keepFrom(size);
    return true;
}

XAPTBodyRegexReplacer::Found XAPTBodyRegexReplacer::find(
    qsizetype from, QRegularExpression::MatchType type,
    QRegularExpression::MatchOptions options) const
{
    // An expression that does not compile finds nothing.
    if (!m_expression.isValid())
        return {};
    const QRegularExpressionMatch match = m_expression.match(pending(), from, type, options);
    if (match.hasPartialMatch())
        return {Found::Partial, match.capturedStart(), match.capturedEnd()};
    if (match.hasMatch())
        return {Found::Complete, match.capturedStart(), match.capturedEnd()};
    return {};
}
