#pragma once

#include "norvalib_global.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>

// Conversions of selected text between Unix timestamps and dates with times,
// every ambiguity reported instead of guessed, and the current time in fixed
// formats. Stateless; reads the system time zone at each call.
namespace SecurityTimeParser {

// Operations 0 to 3 read the text as Unix seconds or milliseconds, 4 to 7 as a
// date and time. localeName such as "en_US" or "en-US", empty for the system
// locale; dateOrderOverride as for parseDateTime. The result map holds the 21
// keys of every answer (and "outputTimeZone" on a date/time success).
NORVALIB_EXPORT QVariantMap transform(const QString &text, int operation,
                                      const QString &localeName, int dateOrderOverride);
// The instant in format 0 to 7; empty for an invalid instant or another code.
NORVALIB_EXPORT QString formatCurrentTime(const QDateTime &dateTime, int format);

} // namespace SecurityTimeParser
