/*
 * Gives a null QString for every stem or file name and false from both checks, whatever the input.
 */
#include "downloadsummaries/timestampstem.h"

QString nextUniqueTimestampStem(const QString &)
{
    return {};
}

QString timestampedFileName(const QString &, const QString &)
{
    return {};
}

QString timestampStemOf(const QString &)
{
    return {};
}

bool isTimestampStem(const QString &)
{
    return false;
}

bool isSafeExtension(const QString &)
{
    return false;
}
