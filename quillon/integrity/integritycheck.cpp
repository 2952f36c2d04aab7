#include "integrity/integritycheck.h"

#include <QRegularExpression>
#include <QStringList>

namespace IntegrityCheck {

bool isSafeRelativePath(const QString &path)
{
    QString text = path;
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (text.isEmpty() || text.startsWith(QLatin1Char('/')) || text.contains(QLatin1Char(':')))
        return false;
    static const QRegularExpression reserved(
        QStringLiteral(
            "^(CON|PRN|AUX|NUL|COM[1-9\u00B9\u00B2\u00B3]|LPT[1-9\u00B9\u00B2\u00B3])$"),
        QRegularExpression::CaseInsensitiveOption);
    const QStringList components = text.split(QLatin1Char('/'));
    for (const QString &component : components) {
        if (component.isEmpty() || component == QLatin1String(".")
            || component == QLatin1String("..") || component.endsWith(QLatin1Char(' '))
            || component.endsWith(QLatin1Char('.')))
            return false;
        for (const QChar c : component) {
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                return false;
        }
        // "NUL.txt" names the device too.
        if (reserved.match(component.section(QLatin1Char('.'), 0, 0).trimmed()).hasMatch())
            return false;
    }
    return true;
}

} // namespace IntegrityCheck
