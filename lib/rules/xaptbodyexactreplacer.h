#pragma once

#include "rules/xaptbodyreplacer.h"

// Replaces every occurrence of a literal pattern, left to right without
// overlaps. Between runs it keeps the pattern's length less one characters,
// the most of an occurrence that the next piece can complete.
class XAPTBodyExactReplacer : public XAPTBodyReplacer
{
public:
    explicit XAPTBodyExactReplacer(const XAPTBodyTransformSpec &spec);

    bool run(bool final, const XAPTBodyTextSink &sink) override;
};
