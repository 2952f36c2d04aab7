#include "rules/xaptbodyexactreplacer.h"

#include <algorithm>

XAPTBodyExactReplacer::XAPTBodyExactReplacer(const XAPTBodyTransformSpec &spec)
    : XAPTBodyReplacer(spec)
{
}

bool XAPTBodyExactReplacer::run(bool final, const XAPTBodyTextSink &sink)
{
    const QString &pattern = spec().pattern;
    const Qt::CaseSensitivity sensitivity = spec().caseSensitive ? Qt::CaseSensitive
                                                                 : Qt::CaseInsensitive;
    const qsizetype size = pending().size();
    qsizetype from = 0;
    for (qsizetype at = pending().indexOf(pattern, from, sensitivity); at >= 0;
         at = pending().indexOf(pattern, from, sensitivity)) {
        if (!replace(sink, from, at))
            return false;
        from = at + pattern.size();
    }
    const qsizetype kept = final ? 0 : std::min(pattern.size() - 1, size - from);
    if (!pass(sink, from, size - kept))
        return false;
    keepFrom(size - kept);
    return true;
}
