#include "rules/pathwildcard.h"

#include <QList>

namespace {

const QLatin1String AnyRun("[^/\\\\]*");
const QLatin1String AnyOne("[^/\\\\]");
const QLatin1String Separator("[/\\\\]");

bool isSeparator(uint c)
{
    return c == '/' || c == '\\';
}

QString escaped(uint c)
{
    const char32_t codePoint = c;
    return QRegularExpression::escape(QString::fromUcs4(&codePoint, 1));
}

// The set that opens at codePoints[open] as a character class; the index just
// past its "]" in *end. Empty when the set is unclosed or names a separator:
// a separator must only ever be matched by a separator.
QString setExpression(const QList<uint> &codePoints, qsizetype open, qsizetype *end)
{
    QString expression = QStringLiteral("[");
    qsizetype i = open + 1;
    if (i < codePoints.size() && codePoints[i] == '!') {
        // A negated set leaves separators out too; a look-ahead, since a
        // separator written into the class could form a range with a member.
        expression = QStringLiteral("(?![/\\\\])[^");
        ++i;
    }
    const qsizetype first = i;
    for (; i < codePoints.size(); ++i) {
        const uint c = codePoints[i];
        if (c == ']' && i > first)
            break;
        if (isSeparator(c))
            return {};
        // "-" stays a range maker; all else is literal, "[" and "^" included.
        expression += c == '-' ? QStringLiteral("-") : escaped(c);
    }
    if (i == codePoints.size())
        return {};
    *end = i + 1;
    return expression + QLatin1Char(']');
}

} // namespace

PathWildcard::PathWildcard(const QString &pattern)
    : m_expression(toRegularExpression(pattern), QRegularExpression::CaseInsensitiveOption)
{
}

bool PathWildcard::matches(const QString &value) const
{
    return m_expression.isValid() && m_expression.match(value).hasMatch();
}

QString PathWildcard::toRegularExpression(const QString &pattern)
{
    // An expression that never compiles, for the patterns that match nothing.
    const QString invalid = QStringLiteral("(");
    const QList<uint> codePoints = pattern.toUcs4();
    QString expression;
    for (qsizetype i = 0; i < codePoints.size();) {
        const uint c = codePoints[i];
        if (c == '[') {
            const QString set = setExpression(codePoints, i, &i);
            if (set.isEmpty())
                return invalid;
            expression += set;
            continue;
        }
        if (c == '*')
            expression += AnyRun;
        else if (c == '?')
            expression += AnyOne;
        else if (isSeparator(c))
            expression += Separator;
        else
            expression += escaped(c);
        ++i;
    }
    return QRegularExpression::anchoredPattern(expression);
}
