#include "security/datetimerecognition.h"

// Skeleton: replaced by the recogniser.
namespace SecurityTimeParser {
ParsedDateTime parseDateTime(const QString &, const QLocale &, int) { return {}; }
QString dateOrderName(int) { return {}; }
} // namespace SecurityTimeParser
