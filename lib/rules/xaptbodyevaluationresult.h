#pragma once

#include "rules/xaptrulematch.h"

#include <QByteArray>
#include <QList>

// The outcome of finishing a request-body inspection.
struct XAPTBodyEvaluationResult
{
    // The rules matched once the whole body was seen.
    QList<XAPTRuleMatch> matches;
    // The first bytes of the body, at most 65536.
    QByteArray body;
    // Every byte passed to the inspection, kept or not.
    qint64 bodySize = 0;
    // False when the request had no inspection, else whether evaluation was asked for.
    bool evaluated = true;
};
