/*
 * Cleans a name in a fixed order: forbidden characters, trailing dots and blanks, then length, so
 * "a/b. " becomes "a_b". The trimming runs again after a cut, because without a suffix to append
 * the cut can end on a dot or blank from the middle of the name.
 */
#include "review/files/savefilename.h"

#include <QFileInfo>

#include <algorithm>

namespace {

constexpr qsizetype MaximumNameLength = 255;

bool isForbidden(QChar c)
{
    return c.unicode() < 32 || QStringView(u"<>:\"/\\|?*").contains(c);
}

void chopTrailingDotsAndBlanks(QString &s)
{
    while (!s.isEmpty() && (s.back() == QLatin1Char('.') || s.back() == QLatin1Char(' ')))
        s.chop(1);
}

// The first characters of s, a lone high surrogate dropped, then ext.
QString cutKeepingSuffix(const QString &s, const QString &fallback)
{
    const QString suffix = QFileInfo(fallback).completeSuffix();
    const QString ext = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
    // For the fallback "page.tar.gz" the suffix ".tar.gz" takes 7 characters, which leaves 248 for
    // the name.
    QString cut = s.left(std::max<qsizetype>(MaximumNameLength - ext.size(), 1));
    if (!cut.isEmpty() && cut.back().isHighSurrogate())
        cut.chop(1);
    return cut + ext;
}

} // namespace

QString sanitizeSaveFileName(const QString &name, const QString &fallback)
{
    QString s = name.isEmpty() ? fallback : name;
    for (QChar &c : s) {
        if (isForbidden(c))
            c = QLatin1Char('_');
    }
    chopTrailingDotsAndBlanks(s);
    if (s.isEmpty())
        return fallback;
    if (s.size() > MaximumNameLength) {
        s = cutKeepingSuffix(s, fallback);
        chopTrailingDotsAndBlanks(s);
    }
    return s.isEmpty() ? fallback : s;
}
