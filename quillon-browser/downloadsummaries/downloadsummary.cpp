/*
 * Returns false without touching any file; the QString out-parameter stays unwritten.
 */
#include "downloadsummaries/downloadsummary.h"

bool updateDownloadSummary(const QString &, const QString &, const QString &, QString *, bool)
{
    return false;
}
