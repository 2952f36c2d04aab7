/*
 * Decides which paths a consent package may contain, by three fixed names or by passing the part
 * after "rules/" to the file name check.
 */
#include "packagepaths.h"

#include <QRegularExpression>

namespace {

constexpr int MaximumRuleFileName = 128;

const QString rulesFolder = QStringLiteral("rules/");

} // namespace

bool isAllowedConsentPath(const QString &path)
{
    if (path == QLatin1String("manifest.json") || path == QLatin1String("LICENSE")
        || path == QLatin1String("overrides.json"))
        return true;
    // "rules/a/b.json" fails, because the name pattern does not allow the slash in "a/b.json".
    return path.startsWith(rulesFolder) && isSafeRuleFileName(path.mid(rulesFolder.size()));
}

bool isSafeRuleFileName(const QString &name)
{
    static const QRegularExpression shape(
        QStringLiteral("\\A[A-Za-z0-9][A-Za-z0-9._-]*\\.json\\z"));
    static const QRegularExpression device(
        QStringLiteral("\\A(?:CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9])\\z"),
        QRegularExpression::CaseInsensitiveOption);
    if (name.size() > MaximumRuleFileName || name.contains(QLatin1String(".."))
        || !shape.match(name).hasMatch())
        return false;
    // Only the part before the first dot counts: "con.x.json" is refused, "console.json" passes.
    return !device.match(name.section(QLatin1Char('.'), 0, 0)).hasMatch();
}
