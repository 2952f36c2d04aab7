#include "searchdate.h"

#include <QCoreApplication>

bool parseSearchDate(const QString &text, const QString &label, QDate &date, QString *error)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        date = QDate();
        return true;
    }
    const QString format = QStringLiteral("yyyy-MM-dd");
    const QDate parsed = QDate::fromString(trimmed, format);
    // Written back it must be the same text: no missing zero, no 30 February.
    if (parsed.isValid() && parsed.toString(format) == trimmed) {
        date = parsed;
        return true;
    }
    if (error)
        *error =
            QCoreApplication::translate("WebArchiveModel", "%1 must use YYYY-MM-DD.").arg(label);
    return false;
}
