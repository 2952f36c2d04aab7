#pragma once

#include "norvalib_global.h"
#include "report/reporttableblock.h"

#include <QRect>
#include <QString>

class QPaintDevice;
class QPainter;

// Measures, re-cuts and paints the acquisition report's table blocks in device
// units. Cell texts wrap between words, and inside a word only where it is wider
// than the cell (a URL, a hash), in measuring and drawing alike, so that nothing
// is clipped.
class NORVALIB_EXPORT ReportTable
{
public:
    static const int Flags;

    static double tableRowHeight(const ReportTableBlock &block, const ReportTableRow &row,
                                 const double &width, QPaintDevice *device);
    static double tableBlockHeight(const ReportTableBlock &block, const double &width,
                                   QPaintDevice *device);
    // Makes every row fit within maxHeight: too tall multi-cell rows become
    // labelled single-cell rows, too tall single cells are cut at line ends.
    static void splitTableRowsForPage(ReportTableBlock &block, const double &width,
                                      const double &maxHeight, QPaintDevice *device);
    static void drawTableBlock(const ReportTableBlock &block, QPainter &painter,
                               const QRect &rect, const double &previewHeight);
    static bool isVideoFileName(const QString &fileName);

private:
    // Width of a cell's text: the cell less its padding.
    static int textWidth(const double &cellWidth);
    static QList<ReportTableRow> labelledRows(const ReportTableRow &row);
    static QList<ReportTableRow> cutCell(const ReportTableBlock &block, const QString &text,
                                         const double &width, const double &maxHeight,
                                         QPaintDevice *device);
    static void drawPreview(const QImage &preview, QPainter &painter, const QRectF &box);
};
