#pragma once

#include <QtGlobal>

class Case;

// How many distinct acquisitions and evidence items a closed case holds, for
// its package's comment; -1 each when it cannot be told.
struct CaseClosureCounts
{
    qint64 acquisitions = 0;
    qint64 evidence = 0;

    static CaseClosureCounts of(Case *item);
};
