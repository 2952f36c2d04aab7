#pragma once

#include "norvalib_global.h"

#include <QRegularExpression>
#include <QString>

// A wildcard over a whole file-path-like text, ignoring case, in the form
// where separators stay separators: "*" (any run) and "?" (one character)
// never match "/" or "\", and each of "/" and "\" matches either. "[abc]",
// "[a-z]" and "[!abc]" match one character (a "]" right after the opening
// "[" or "[!" belongs to the set). Every other character stands for itself.
// A pattern that forms no valid expression, an unclosed set, a reversed
// range or a set naming a separator, matches nothing.
class NORVALIB_EXPORT PathWildcard
{
public:
    explicit PathWildcard(const QString &pattern);

    bool isValid() const { return m_expression.isValid(); }
    bool matches(const QString &value) const;

private:
    static QString toRegularExpression(const QString &pattern);

    QRegularExpression m_expression;
};
