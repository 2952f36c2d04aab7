#pragma once

#include "norvalib_global.h"

#include <QString>

// Values written into the source of a page script. Text from settings, the
// investigator or a page must stay a value there: it may hold quotes, line
// ends, "/" or "</script>".
class NORVALIB_EXPORT ScriptLiteral
{
public:
    ScriptLiteral() = delete;

    // text as a double-quoted JavaScript string literal: JSON escapes, plus
    // "</" as "<\/" (the source may sit in an HTML script element) and the
    // two line separators JSON leaves as they are.
    static QString string(const QString &text);
    // text for between the single or double quotes of a script: the content
    // of string() with single quotes escaped too.
    static QString quotedContent(const QString &text);
    // An expression that builds the regular expression of pattern with flags;
    // the pattern keeps its meaning whatever characters it holds.
    static QString regExp(const QString &pattern, const QString &flags);
};
