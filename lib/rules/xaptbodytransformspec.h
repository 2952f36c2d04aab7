#pragma once

#include <QString>

// One body rewrite a translate action asks for.
struct XAPTBodyTransformSpec
{
    enum Mode : qint32 { Exact = 0, Regex = 1 };

    QString ruleId;
    QString ruleName;
    // "TranslateBeforeUpload" or "TranslateOnReceive".
    QString action;
    int priority = 100;
    Mode mode = Exact;
    // Literal text, or a Perl-compatible expression in regex mode.
    QString pattern;
    // Inserted as written: no group references.
    QString replacement;
    bool caseSensitive = true;
};
