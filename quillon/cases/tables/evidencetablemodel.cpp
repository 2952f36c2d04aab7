/*
 * Describes the evidence table's six columns and produces each cell's text from an Evidence
 * object. The case numbers in cellText follow the order of the addColumn calls, so a column added
 * or moved in one place must be in the other too. Other objects and null give the empty text.
 */
#include "cases/tables/evidencetablemodel.h"

#include "database/evidence.h"

#include <QCoreApplication>

EvidenceTableModel::EvidenceTableModel()
{
    addColumn(QCoreApplication::translate("EvidenceTable", "Evidence ID"), Text, 200);
    addColumn(QCoreApplication::translate("EvidenceTable", "Type"), Text, 100);
    // The controller retitles it for the selected acquisition's kind.
    addColumn(QCoreApplication::translate("EvidenceTable", "Time stamp"), Date, 150);
    addColumn(QCoreApplication::translate("EvidenceTable", "Investigator"), Text, 170);
    addColumn(QCoreApplication::translate("EvidenceTable", "Domain"), Text, 170);
    addColumn(QCoreApplication::translate("EvidenceTable", "URL"), Text, -1);
}

QString EvidenceTableModel::cellText(const int &column, QObject *row) const
{
    const auto *evidence = qobject_cast<const Evidence *>(row);
    if (!evidence)
        return QString();
    switch (column) {
    case 0:
        return evidence->uid();
    case 1:
        return evidence->parentType();
    case 2:
        // Shown as text, but RowComparison sorts the column by timeStamp() itself.
        return evidence->timeStampString();
    case 3:
        return evidence->investigator;
    case 4:
        return evidence->domain();
    case 5:
        return evidence->url();
    default:
        return QString();
    }
}
