/*
 * Lays text out with a QTextLayout and joins the resulting lines again with line feeds, so that a
 * caller can measure and draw text whose breaks are already fixed.
 */
#include "report/reporttextwrap.h"

#include <QFont>
#include <QStringList>
#include <QTextLayout>

bool ReportTextWrap::wraps(const int &flags)
{
    return (flags & (Qt::TextWordWrap | Qt::TextWrapAnywhere)) != 0;
}

QString ReportTextWrap::wrap(const QString &text, const QFont &font, QPaintDevice *device,
                             const int &width)
{
    QString forLayout = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // QTextLayout breaks at a line separator, not at a line feed, so line feeds are converted
    // first. CRLF is reduced before that, or a carriage return would stay at the end of the line.
    forLayout.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(forLayout, font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
        line.setLineWidth(qMax(width, 1));
    layout.endLayout();
    QStringList lines;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        QString part = forLayout.mid(line.textStart(), line.textLength());
        // The blank or forced break a line ends with is the break itself.
        while (!part.isEmpty() && (part.back().isSpace() || part.back() == QChar::LineSeparator))
            part.chop(1);
        lines.append(part);
    }
    return lines.join(QLatin1Char('\n'));
}
