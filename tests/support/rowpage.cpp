/*
 * Makes a page whose pixel rows carry their own index and reads that index back from captured
 * images. html() draws the rows in a script with the same formula that checkByte() and rowOf() use
 * here, so the two must change together. assemble() then compares each captured line with the row
 * its place calls for, and checkLazyImages() looks for the fill colour of lazyImagePng() at the
 * middle of each late image. Both place image n at n * step and skip its header lines, so they
 * need the same step and header height.
 */
#include "rowpage.h"

#include <QBuffer>

namespace {

int checkByte(int low, int high)
{
    // Row 1000 has low 232 and high 3, so the check is 696 + 15 + 90 = 801, which is 33 in its low
    // byte. White would need 82 where it has 255, so the page's background is not taken for a row.
    return (low * 3 + high * 5 + 0x5a) & 0xff;
}

// Rows are drawn in canvases of this many rows (a canvas has a size limit).
constexpr int CanvasRows = 1000;

} // namespace

int RowPage::rowOf(QRgb pixel)
{
    const int low = qRed(pixel);
    const int high = qGreen(pixel);
    if (qBlue(pixel) != checkByte(low, high))
        return -1;
    // 232 | (3 << 8) gives 1000 again. Two bytes reach up to row 65535, so a taller page would
    // repeat its indexes.
    return low | (high << 8);
}

QByteArray RowPage::html(const Options &options)
{
    QByteArray page = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>"
                      "html,body{margin:0;padding:0;background:#fff}"
                      "canvas{display:block}#rows{position:relative}"
                      "img{position:absolute;display:block}";
    if (options.smoothScrolling)
        page += "html{scroll-behavior:smooth}";
    page += "</style></head><body><div id=\"rows\">";
    // The images are placed from the top of #rows, which begins at the top of the page, so their
    // top is a document row. They start at 100 pixels, right of the 64 pixel wide rows, and so do
    // not cover the column that assemble() reads.
    for (int i = 0; i < options.lazyImageRows.size(); ++i) {
        page += "<img class=\"lazy\" width=\"" + QByteArray::number(LazySize) + "\" height=\""
            + QByteArray::number(LazySize) + "\" style=\"left:" + QByteArray::number(LazyLeft)
            + "px;top:" + QByteArray::number(options.lazyImageRows.at(i)) + "px\""
            + (options.nativeLazy ? " loading=\"lazy\" src=\"" : " data-src=\"")
            + options.lazyPrefix + QByteArray::number(i) + ".png\">";
    }
    // The script stands after the elements it looks up. At 40000 rows it makes 40 canvases of
    // 1000; a last canvas is shorter when the height is no multiple of that. The observer picks
    // only images with data-src, so those with native loading are left to the engine. The page's
    // own script comes last, when rows and observers are in place.
    page += "</div><script>\n(function () {\n"
            "var rows = document.getElementById('rows');\n"
            "var total = " + QByteArray::number(options.height) + ", width = "
        + QByteArray::number(RowsWidth) + ", chunk = " + QByteArray::number(CanvasRows) + ";\n"
            "for (var top = 0; top < total; top += chunk) {\n"
            "  var h = Math.min(chunk, total - top);\n"
            "  var canvas = document.createElement('canvas');\n"
            "  canvas.width = width; canvas.height = h;\n"
            "  var context = canvas.getContext('2d');\n"
            "  var data = context.createImageData(width, h);\n"
            "  for (var y = 0; y < h; ++y) {\n"
            "    var row = top + y, low = row & 255, high = (row >> 8) & 255;\n"
            "    var check = (low * 3 + high * 5 + 0x5a) & 255;\n"
            "    for (var x = 0; x < width; ++x) {\n"
            "      var o = (y * width + x) * 4;\n"
            "      data.data[o] = low; data.data[o + 1] = high;\n"
            "      data.data[o + 2] = check; data.data[o + 3] = 255;\n"
            "    }\n"
            "  }\n"
            "  context.putImageData(data, 0, 0);\n"
            "  rows.appendChild(canvas);\n"
            "}\n"
            "})();\n"
            // Lazy images load once they enter the viewport, as script loaders do.
            "(function () {\n"
            "var observer = new IntersectionObserver(function (entries) {\n"
            "  entries.forEach(function (entry) {\n"
            "    if (!entry.isIntersecting) return;\n"
            "    entry.target.src = entry.target.dataset.src;\n"
            "    observer.unobserve(entry.target);\n"
            "  });\n"
            "});\n"
            "document.querySelectorAll('img.lazy[data-src]').forEach(function (image) {\n"
            "  observer.observe(image);\n"
            "});\n"
            "})();\n"
        + options.pageScript + "\n</script></body></html>";
    return page;
}

QByteArray RowPage::lazyImagePng()
{
    // One solid colour in a lossless format lets checkLazyImages compare a pixel exactly.
    QImage image(LazySize, LazySize, QImage::Format_RGB32);
    image.fill(LazyColour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

RowPage::Assembly RowPage::assemble(const QList<QImage> &images, int step, int headerHeight,
                                    int pageHeight)
{
    Assembly result;
    int expected = 0; // next row not yet shown
    for (int n = 0; n < images.size() && result.fault.isEmpty(); ++n) {
        const QImage &image = images.at(n);
        const int top = n * step;
        // Overlap is allowed, a gap is not. If image 0 showed rows 0 to 799, a step of 800 fits,
        // while a step of 900 reports rows 800 to 899 missing before image 1.
        if (top > expected) {
            result.fault = QStringLiteral("gap: rows %1 to %2 missing before image %3")
                               .arg(expected).arg(top - 1).arg(n);
            break;
        }
        for (int y = headerHeight; y < image.height(); ++y) {
            const int documentRow = top + y - headerHeight;
            // Reads column 32, the middle of the rows, so an image must be wider than that and
            // show the page at one pixel per pixel.
            const int shown = rowOf(image.pixel(RowsWidth / 2, y));
            // The last image may reach below the end of the page; what it shows there is not
            // judged.
            if (documentRow >= pageHeight)
                break;
            if (shown != documentRow) {
                result.fault = QStringLiteral("image %1, line %2: shows row %3 where row %4 "
                                              "belongs")
                                   .arg(n).arg(y).arg(shown).arg(documentRow);
                break;
            }
            // An overlapping image begins with rows already counted, which must not lower the
            // number.
            expected = qMax(expected, documentRow + 1);
        }
    }
    result.rowsCovered = expected;
    // An earlier fault is kept, as it is the cause. With no images at all, the whole page is
    // reported missing here.
    if (result.fault.isEmpty() && expected < pageHeight)
        result.fault = QStringLiteral("rows %1 to %2 missing at the end")
                           .arg(expected).arg(pageHeight - 1);
    return result;
}

QString RowPage::checkLazyImages(const QList<QImage> &images, int step, int headerHeight,
                                 const QList<int> &lazyImageRows)
{
    for (int i = 0; i < lazyImageRows.size(); ++i) {
        const int middle = lazyImageRows.at(i) + LazySize / 2;
        bool shown = false;
        for (int n = 0; n < images.size(); ++n) {
            const int line = middle - n * step + headerHeight;
            // A middle hidden by the header or outside this capture says nothing about loading, so
            // another capture has to show it.
            if (line < headerHeight || line >= images.at(n).height())
                continue;
            shown = true;
            // Every capture that shows the middle must have the colour, so one loaded view does
            // not make up for another that was taken too early.
            if (images.at(n).pixel(LazyLeft + LazySize / 2, line) != LazyColour)
                return QStringLiteral("lazy image %1 (row %2) not loaded in image %3")
                    .arg(i).arg(lazyImageRows.at(i)).arg(n);
        }
        if (!shown)
            return QStringLiteral("lazy image %1 (row %2) in no image").arg(i).arg(
                lazyImageRows.at(i));
    }
    return QString();
}
