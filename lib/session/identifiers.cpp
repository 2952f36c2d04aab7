/*
 * Judges names by their text alone, without touching the file system: one check demands an exact
 * identifier form, the other rules out path steps.
 */
#include "session/identifiers.h"

#include "foundation/timestamp.h"

namespace {

const QString UtcSuffix = QStringLiteral("UTC");
constexpr int RawLength = 18;

} // namespace

bool Identifiers::isIdentifier(const QString &text, const QString &prefix)
{
    // For "A-" this demands 2 + 18 + 3 = 23 characters, so mid() below gets exactly the time.
    if (text.size() != prefix.size() + RawLength + UtcSuffix.size())
        return false;
    if (!text.startsWith(prefix) || !text.endsWith(UtcSuffix))
        return false;
    return TimeStamp::FromRawUTC(text.mid(prefix.size(), RawLength)).isValid();
}

bool Identifiers::isSafePathName(const QString &text)
{
    if (text.isEmpty() || text == QLatin1String("."))
        return false;
    return !text.contains(QLatin1Char('/')) && !text.contains(QLatin1Char('\\'))
        && !text.contains(QChar(u'\0')) && !text.contains(QLatin1String(".."));
}
