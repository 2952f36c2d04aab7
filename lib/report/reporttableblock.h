#pragma once

#include "report/reporttablerow.h"

#include <QFont>
#include <QImage>
#include <QList>

// Bordered rows laid out and drawn as one unit, with an optional preview below.
struct ReportTableBlock
{
    QList<ReportTableRow> rows;
    QImage preview;
    QFont font;
};
