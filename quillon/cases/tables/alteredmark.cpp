/*
 * Appends a translated mark to a text; a row without the "integrityAltered" property counts as
 * unaltered.
 */
#include "cases/tables/alteredmark.h"

#include <QCoreApplication>
#include <QObject>
#include <QVariant>

QString AlteredMark::appendTo(const QString &text, const QObject *row)
{
    if (!row->property("integrityAltered").toBool())
        return text;
    return text + QStringLiteral(" (%1)").arg(QCoreApplication::translate("IntegrityDialog", "Altered"));
}
