#include "security/securitytimeparser.h"

// Skeleton: replaced by the time parser.
namespace SecurityTimeParser {
QVariantMap transform(const QString &, int, const QString &, int) { return {}; }
QString formatCurrentTime(const QDateTime &, int) { return {}; }
} // namespace SecurityTimeParser
