#pragma once

#include "norvalib_global.h"

#include <QString>

// Identifiers stamped to the millisecond that never repeat within the
// process: each takes the current UTC millisecond, or the next one not yet
// given out under the same prefix, so two requests within one millisecond
// still differ. The form is TimeStamp::ForFileName's. Any thread.
class NORVALIB_EXPORT UniqueStamp
{
public:
    UniqueStamp() = delete;

    // "<prefix><raw UTC>UTC", later than every earlier one of the prefix.
    static QString ForFileName(const QString &prefix);
};
