#include "barspage.h"

namespace {

QByteArray px(int value)
{
    return QByteArray::number(value) + "px";
}

// Whether lines from `from` show `colour` for `height` lines.
bool band(const QImage &image, int from, int height, QRgb colour)
{
    for (int y = from; y < from + height; ++y) {
        if (y < 0 || y >= image.height() || image.pixel(RowPage::RowsWidth / 2, y) != colour)
            return false;
    }
    return true;
}

} // namespace

QByteArray BarsPage::html(int rows, const Bars &bars)
{
    RowPage::Options options;
    options.height = rows;
    QByteArray &script = options.pageScript;
    script = "document.body.style.paddingTop = '" + px(bars.header) + "';\n"
             "document.body.style.paddingBottom = '" + px(bars.footer) + "';\n"
             "var rows = document.getElementById('rows');\n"
             "function bar(css) {\n"
             "  var box = document.createElement('div');\n"
             "  box.style.cssText = css;\n"
             "  return box;\n"
             "}\n";
    if (bars.header > 0)
        script += "document.body.appendChild(bar('position:fixed;top:0;left:0;right:0;height:"
            + px(bars.header) + ";background:#808080;z-index:2'));\n";
    if (bars.stickyTop > 0)
        script += "rows.insertBefore(bar('position:sticky;top:" + px(bars.header) + ";height:"
            + px(bars.stickyTop) + ";background:#000;z-index:1'), rows.children[1]);\n";
    if (bars.footer > 0)
        script += "document.body.appendChild(bar('position:fixed;bottom:0;left:0;right:0;"
                  "height:" + px(bars.footer) + ";background:#808080;z-index:2'));\n";
    if (bars.stickyBottom > 0)
        script += "rows.appendChild(bar('position:sticky;bottom:" + px(bars.footer) + ";height:"
            + px(bars.stickyBottom) + ";background:#000;z-index:1'));\n";
    return RowPage::html(options);
}

QList<int> BarsPage::rowsShown(const QImage &image, int from)
{
    QList<int> rows;
    for (int y = from; y < image.height(); ++y) {
        const int row = RowPage::rowOf(image.pixel(RowPage::RowsWidth / 2, y));
        if (row >= 0)
            rows.append(row);
    }
    return rows;
}

QString BarsPage::seamFault(const QList<int> &rows, int n, int next)
{
    if (rows.isEmpty())
        return QStringLiteral("image %1 shows no row").arg(n);
    for (int i = 1; i < rows.size(); ++i) {
        if (rows.at(i) != rows.at(i - 1) + 1)
            return QStringLiteral("image %1 shows row %2 after row %3")
                .arg(n).arg(rows.at(i)).arg(rows.at(i - 1));
    }
    if (rows.first() > next)
        return QStringLiteral("image %1: rows %2 to %3 lost")
            .arg(n).arg(next).arg(rows.first() - 1);
    return QString();
}

bool BarsPage::barsOnTop(const QImage &image, int from, const Bars &bars)
{
    return band(image, from, bars.header, FixedColour)
           && band(image, from + bars.header, bars.stickyTop, StickyColour);
}

bool BarsPage::barsAtBottom(const QImage &image, const Bars &bars)
{
    const int footerTop = image.height() - bars.footer;
    return band(image, footerTop, bars.footer, FixedColour)
           && band(image, footerTop - bars.stickyBottom, bars.stickyBottom, StickyColour);
}
