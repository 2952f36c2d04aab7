#pragma once

#include "vevovovirlib_global.h"

#include <QString>

class QVariant;

// What a page's fixed bars, and sticky ones where they stick, cover of the
// view: rows at its top (boxes within its upper half) and at its bottom (boxes
// within its lower half). A box reaching past the middle is no bar: no overlap
// of screens would show what it hides. Measured by running script() in the
// page and reading its value with fromResult().
class VEVOVOVIRLIB_EXPORT BarCover
{
public:
    int top = 0;
    int bottom = 0;

    int rows() const;

    static const QString &script();
    // The script's value read; no cover when it is none (the page did not answer).
    static BarCover fromResult(const QVariant &result);
};
