/*
 * Measures table blocks, cuts rows too tall for a page and draws the result with an optional
 * preview image below. Column widths are shares of the table width. Splitting, measuring and
 * drawing all rely on tableRowHeight, so they agree only when given the same width and a device of
 * the same resolution. Drawing starts no new page, so splitTableRowsForPage has to run before a
 * block is measured and placed.
 */
#include "report/reporttable.h"

#include "report/reporttextwrap.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QSet>
#include <QTextLayout>

#include <cmath>

// Used for measuring and for drawing alike; different flags would let text wrap into more lines
// than its row has room for.
const int ReportTable::Flags = Qt::TextWrapAnywhere;

int ReportTable::textWidth(const double &cellWidth)
{
    // Takes off the 100 units of padding that drawTableBlock leaves on each side, so a cell of
    // 3000 has 2800 for text. The minimum of 1 keeps the width positive in very narrow cells.
    return int(qMax(cellWidth - 200, 1.0));
}

double ReportTable::tableRowHeight(const ReportTableBlock &block, const ReportTableRow &row,
                                   const double &width, QPaintDevice *device)
{
    const QFontMetrics metrics(block.font, device);
    // Starts from one line of text, so a row with empty cells, or with none, still has a visible
    // height.
    double height = metrics.height();
    for (int i = 0; i < row.cells.size(); ++i) {
        const double share = i < row.widths.size() ? row.widths.at(i) : 0.0;
        const int cellWidth = textWidth(width * share);
        const QString text = ReportTextWrap::wrap(row.cells.at(i), block.font, device, cellWidth);
        const QRect box = metrics.boundingRect(QRect(0, 0, cellWidth, 0), Flags, text);
        height = qMax(height, double(box.height()));
    }
    // The tallest cell sets the row, plus 25 units of padding above and below: 620 becomes 670.
    return std::ceil(height) + 50;
}

double ReportTable::tableBlockHeight(const ReportTableBlock &block, const double &width,
                                     QPaintDevice *device)
{
    // Counts the rows only; room for a preview has to be added by the caller.
    double height = 0;
    for (const ReportTableRow &row : block.rows)
        height += tableRowHeight(block, row, width, device);
    return height;
}

// Turns a row of columns into full-width rows of one cell each, which cutCell can then divide.
// Labels go by position, so the cells must come in the order of this list; a fifth cell would get
// no label.
QList<ReportTableRow> ReportTable::labelledRows(const ReportTableRow &row)
{
    static const char *const labels[] = {
        QT_TRANSLATE_NOOP("Report", "Evidence number:"),
        QT_TRANSLATE_NOOP("Report", "Evidence type:"),
        QT_TRANSLATE_NOOP("Report", "Evidence package filename:"),
        QT_TRANSLATE_NOOP("Report", "Evidence package hash (SHA2_256):")};
    QList<ReportTableRow> rows;
    for (int i = 0; i < row.cells.size(); ++i) {
        const QString label =
            i < 4 ? QCoreApplication::translate("Report", labels[i]) : QString();
        rows.append({{label + QLatin1Char(' ') + row.cells.at(i)}, {1.0}});
    }
    return rows;
}

QList<ReportTableRow> ReportTable::cutCell(const ReportTableBlock &block, const QString &text,
                                           const double &width, const double &maxHeight,
                                           QPaintDevice *device)
{
    const QString normalised = QString(text).replace(QStringLiteral("\r\n"),
                                                     QStringLiteral("\n"));
    QString forLayout = normalised;
    // QTextLayout breaks at a line separator, not at a newline. One character replaces one, so
    // line positions found in this copy also fit the normalised text that is cut.
    forLayout.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(forLayout, block.font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
        line.setLineWidth(textWidth(width));
    layout.endLayout();
    QList<ReportTableRow> rows;
    int start = 0;
    int end = 0;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        const int after = line.textStart() + line.textLength();
        const ReportTableRow chunk{{normalised.mid(start, after - start)}, {1.0}};
        // Tries the current line together with those since start; when that is too tall, the
        // earlier lines become a row and this line opens the next. If three lines fit, seven give
        // rows of 3, 3 and 1. A single line taller than maxHeight is kept whole, because start
        // equals end there.
        if (tableRowHeight(block, chunk, width, device) > maxHeight && start < end) {
            rows.append({{normalised.mid(start, end - start)}, {1.0}});
            start = end;
        }
        end = after;
    }
    if (start < normalised.size())
        rows.append({{normalised.mid(start)}, {1.0}});
    return rows;
}

void ReportTable::splitTableRowsForPage(ReportTableBlock &block, const double &width,
                                        const double &maxHeight, QPaintDevice *device)
{
    // Too tall rows of several cells are broken up first, since the second pass cuts only rows of
    // one cell, including those made here. Rows that fit pass through both unchanged and in order.
    QList<ReportTableRow> single;
    for (const ReportTableRow &row : qAsConst(block.rows)) {
        if (row.cells.size() > 1 && tableRowHeight(block, row, width, device) > maxHeight)
            single.append(labelledRows(row));
        else
            single.append(row);
    }
    QList<ReportTableRow> result;
    for (const ReportTableRow &row : qAsConst(single)) {
        if (row.cells.size() == 1 && tableRowHeight(block, row, width, device) > maxHeight)
            result.append(cutCell(block, row.cells.first(), width, maxHeight, device));
        else
            result.append(row);
    }
    block.rows = result;
}

void ReportTable::drawPreview(const QImage &preview, QPainter &painter, const QRectF &box)
{
    painter.drawRect(box);
    const QRectF inner = box.adjusted(25, 25, -25, -25);
    // Fits the image inside a border of 25 units without distortion: a box of 4000 by 1050 leaves
    // 3950 by 1000, where 1600 by 900 becomes about 1778 by 1000, centred.
    const QSizeF size = QSizeF(preview.size()).scaled(inner.size(), Qt::KeepAspectRatio);
    const QRectF target(box.x() + (box.width() - size.width()) / 2,
                        box.y() + (box.height() - size.height()) / 2, size.width(),
                        size.height());
    painter.drawImage(target, preview);
}

// Rows are stacked from the top of rect, whose height is not consulted. The brush stays as the
// caller set it, and the cell rectangles are filled with it.
void ReportTable::drawTableBlock(const ReportTableBlock &block, QPainter &painter,
                                 const QRect &rect, const double &previewHeight)
{
    painter.save();
    painter.setPen(Qt::black);
    painter.setFont(block.font);
    double top = rect.top();
    for (const ReportTableRow &row : block.rows) {
        const double height = tableRowHeight(block, row, rect.width(), painter.device());
        double x = rect.left();
        for (int i = 0; i < row.cells.size(); ++i) {
            const double cellWidth = rect.width() * (i < row.widths.size() ? row.widths.at(i) : 0);
            const QRectF cell(x, top, cellWidth, height);
            painter.drawRect(cell);
            const QString text = ReportTextWrap::wrap(row.cells.at(i), block.font,
                                                      painter.device(), textWidth(cellWidth));
            painter.drawText(cell.adjusted(100, 25, -100, -25), Flags, text);
            x += cellWidth;
        }
        top += height;
    }
    // The preview's border alone takes 50 units of height, so anything up to that leaves no room
    // for the image.
    if (!block.preview.isNull() && previewHeight > 50)
        drawPreview(block.preview, painter, QRectF(rect.left(), top, rect.width(), previewHeight));
    painter.restore();
}

bool ReportTable::isVideoFileName(const QString &fileName)
{
    static const QSet<QString> suffixes = {
        QStringLiteral("mp4"),  QStringLiteral("webm"), QStringLiteral("mkv"),
        QStringLiteral("mov"),  QStringLiteral("avi"),  QStringLiteral("m4v"),
        QStringLiteral("mpeg"), QStringLiteral("mpg"),  QStringLiteral("wmv"),
        QStringLiteral("ts"),   QStringLiteral("m2ts"), QStringLiteral("flv"),
        QStringLiteral("ogv"),  QStringLiteral("3gp")};
    // Only the part after the last dot counts, in any case: "clip.MP4" is a video, "clip.mp4.zip"
    // is not. A name without a dot has an empty suffix, which is not in the set.
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString suffix = dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
    return suffixes.contains(suffix);
}
