#pragma once

#include "rules/xaptbodyreplacer.h"

#include <QRegularExpression>

// Replaces every match of a Perl-compatible expression. Between runs it keeps
// the text from the start of a match that the next piece might complete;
// complete matches are taken as found, even where more text could extend them.
class XAPTBodyRegexReplacer : public XAPTBodyReplacer
{
public:
    explicit XAPTBodyRegexReplacer(const XAPTBodyTransformSpec &spec);

    bool run(bool final, const XAPTBodyTextSink &sink) override;

private:
    struct Found
    {
        enum Kind { Nothing, Partial, Complete } kind = Nothing;
        qsizetype start = 0;
        qsizetype end = 0;
    };

    // The next match from the position; the match object, which shares the
    // pending text, is gone when the text is cut.
    Found find(qsizetype from, QRegularExpression::MatchType type,
               QRegularExpression::MatchOptions options) const;

    const QRegularExpression m_expression;
};
