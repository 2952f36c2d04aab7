#pragma once

#include <QList>
#include <QStringList>

// One row of a table block: cell texts and their shares of the table width.
struct ReportTableRow
{
    QStringList cells;
    QList<double> widths;
};
