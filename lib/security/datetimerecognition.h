#pragma once

#include "norvalib_global.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

// Recognition of a date and time written as text: the system's own display
// formats, ISO 8601, compact and numeric dates, and a locale's date-time
// formats, with the zone, the day and month order and daylight-saving gaps
// and folds. Stateless; callable from any thread.
namespace SecurityTimeParser {

// One recognition. Neither flag: not this form; matched without ok: of this
// form but without a valid instant, and the recognition stops there.
struct NORVALIB_EXPORT ParsedDateTime
{
    bool matched = false;
    bool ok = false;
    // On a fold, the earlier of the two instants. In UTC for a written UTC, at
    // a fixed offset for a written offset, else in the zone written or the
    // system zone (Qt::TimeZone).
    QDateTime dateTime;
    QString detectedFormat;
    QString dateOrder;
    // BCP 47 name of the locale in use.
    QString locale;
    QString zoneSource;
    bool localeRelevant = false;
    bool dateOrderAmbiguous = false;
    QString alternatives;
    bool timeTransitionAmbiguous = false;
    QDateTime earlierCandidate;
    QDateTime laterCandidate;
    QString errorCode;
    QString errorMessage;
};

// The text (already trimmed) under the locale; dateOrderOverride 0 follows the
// locale, 1 reads day before month, 2 month before day.
NORVALIB_EXPORT ParsedDateTime parseDateTime(const QString &text, const QLocale &locale,
                                             int dateOrderOverride);
// "YYYY/MM/DD" (0), "DD/MM/YYYY" (1), "MM/DD/YYYY" (2); empty for any other code.
NORVALIB_EXPORT QString dateOrderName(int order);

} // namespace SecurityTimeParser
