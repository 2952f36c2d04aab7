/*
 * Judges whether a listed path stays inside its folder and builds the paths that extraction uses.
 */
#include "cases/integrity/check/integritycheck.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QUuid>

namespace IntegrityCheck {

namespace {

bool isSafeComponent(const QString &component)
{
    // A device name is refused with any extension and in any case: "con.txt" matches, "console"
    // does not.
    static const QRegularExpression reserved(
        // Windows also reserves the superscript digits.
        QStringLiteral(
            "^(CON|PRN|AUX|NUL|COM[1-9\u00B9\u00B2\u00B3]|LPT[1-9\u00B9\u00B2\u00B3])(?:\\.|$)"),
        QRegularExpression::CaseInsensitiveOption);
    if (component.isEmpty() || component == QLatin1String(".") || component == QLatin1String("..")
        || component.endsWith(QLatin1Char(' ')) || component.endsWith(QLatin1Char('.'))
        || reserved.match(component).hasMatch())
        return false;
    for (const QChar c : component) {
        if (c.unicode() < 0x20 || c.unicode() == 0xF05C || QStringView(u"<>\"|?*").contains(c))
            return false;
    }
    return true;
}

} // namespace

bool isSafeRelativePath(const QString &path)
{
    QString text = path;
    // Both separators count on every platform, so "a\..\b" is split and refused for its ".." part.
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (text.isEmpty() || text.startsWith(QLatin1Char('/')) || text.contains(QLatin1Char(':')))
        return false;
    const QStringList components = text.split(QLatin1Char('/'));
    // A doubled or trailing slash leaves an empty component, which is refused as well.
    return std::all_of(components.begin(), components.end(), isSafeComponent);
}

QString longPath(const QString &path)
{
    // Linux has no length prefix; the tool gets the cleaned absolute path.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString uniqueSubfolder(const QString &folder)
{
    // Only makes up a name; the folder does not exist until something creates it.
    return QDir(folder).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces));
}

} // namespace IntegrityCheck
