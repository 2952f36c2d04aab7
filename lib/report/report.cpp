/*
 * Draws the acquisition report as a PDF built from table rows placed at a running vertical
 * position, _y. The writer and painter exist only between beginRun and endRun, and the measuring
 * and drawing methods need both. Each row method measures its texts, draws its cells and moves _y
 * down by the row height; none checks the page bottom, which is left to AcquisitionReportPass.
 * CreateAcquisitionReport runs the whole pass twice, first into memory to learn the page count,
 * then into the real file. Font size, fill colour and pen carry over from one call to the next.
 */
#include "report/report.h"

#include "report/acquisitionreportpass.h"
#include "report/reportpagefurniture.h"
#include "report/reporttextwrap.h"

#include "database/evidence.h"
#include "session/sessioninfo.h"
#include "foundation/checkedsavefile.h"
#include "foundation/systemvars.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>

// As a WriteLine ratio, 2 gives the label half of the width, 3 a third and 4 a quarter; the value
// cell takes the rest.
const double Report::_tableHeadWidth = 2.0;
const double Report::_tableHeadWidth3 = 3.0;
const double Report::_tableHeadWidth4 = 4.0;

namespace {

// The report fonts are Windows families; map them once to their metric twins so
// that line heights and page breaks come out the same.
void installFontSubstitutes()
{
    // A static initialised by a lambda, so the substitutions are registered once per process
    // however many reports are constructed.
    static const bool installed = [] {
        QFont::insertSubstitution(QStringLiteral("Calibri"), QStringLiteral("Carlito"));
        QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
        return true;
    }();
    Q_UNUSED(installed)
}

QImage decodeApplicationLogo()
{
    const QByteArray data =
        QByteArray::fromBase64(SystemVars::GetInstance()->appLogo.data.toLatin1());
    // Missing or undecodable logo data gives a null image rather than an error.
    return data.isEmpty() ? QImage() : QImage::fromData(data);
}

} // namespace

Report::Report(Storage *storage, SessionInfo *sessionInfo)
    : _storage(storage), _sessionInfo(sessionInfo)
{
    // Substitutes are registered before the first report font is created.
    installFontSubstitutes();
    _logo = decodeApplicationLogo();
    _font = QFont(QStringLiteral("Calibri"));
    _boldFont = QFont(QStringLiteral("Calibri"));
    _boldFont.setWeight(QFont::Bold);
}

QFont Report::withoutLigatures(const QFont &font)
{
    // Qt 6.4 has no per-feature switch; turning shaping off for Latin text drops
    // "liga" and "clig" alike, so the PDF text reads back letter for letter.
    QFont copy = font;
    // Or-ing the flag in keeps the strategy bits the font already had.
    copy.setStyleStrategy(QFont::StyleStrategy(copy.styleStrategy() | QFont::PreferNoShaping));
    return copy;
}

int Report::printableWidth() const
{
    return _writer->width() - 2 * _margin;
}

int Report::lineHeight() const
{
    // Measured against the writer, because its resolution differs from the screen's and screen
    // metrics would not fit the page.
    return QFontMetrics(_painter->font(), _writer.data()).height();
}

// Both measuring and drawing take their text from here, so the line breaks that set a row's height
// are the ones drawn. Without a wrap flag the text is returned unchanged.
QString Report::wrapped(const QString &text, const int &width, const int &flags,
                       const QFont &font) const
{
    return ReportTextWrap::wraps(flags)
               ? ReportTextWrap::wrap(text, font, _writer.data(), qMax(width, 1))
               : text;
}

// The rectangle has no height of its own; boundingRect reports the height the wrapped text needs
// at this width, in the painter's current font.
int Report::textHeight(const QString &text, const int &width, const int &flags) const
{
    const QFontMetrics metrics(_painter->font(), _writer.data());
    return metrics
        .boundingRect(QRect(0, 0, qMax(width, 1), 0), flags,
                      wrapped(text, width, flags, _painter->font()))
        .height();
}

void Report::drawCellText(const QRect &cell, const int &flags, const QString &text)
{
    // Row heights are the text height plus _cellPaddingY, so starting half of it down leaves half
    // above and half below. The width must equal the one used for measuring, or the text would
    // wrap differently than planned.
    const QRect box(cell.left() + _cellPaddingX, int(cell.top() + 0.5 * _cellPaddingY),
                    cell.width() - 2 * _cellPaddingX, cell.height());
    _painter->drawText(box, flags, wrapped(text, box.width(), flags, _painter->font()));
}

void Report::outline(const QRect &cell)
{
    // The caller's pen is put back because the text drawn after the border may need another
    // colour, as section titles do.
    const QPen pen = _painter->pen();
    _painter->setPen(Qt::black);
    _painter->drawRect(cell);
    _painter->setPen(pen);
}

void Report::ChageSize(const int &n)
{
    // Passing _font itself matters: the overload resizes _font, and since its parameter refers to
    // the same object, the painter receives the new size.
    ChageSize(n, _font);
}

void Report::ChageSize(const int &n, const QFont &font)
{
    // The size is a multiple of 14 pixels: 12 gives the 168 used for body rows, 8 the 112 of the
    // footer. It always goes to _font; a different font passed in is handed to the painter with
    // its own size.
    _font.setPixelSize(14 * n);
    // There is no painter outside a run; the size is then only remembered in _font.
    if (_painter)
        _painter->setFont(font);
}

// Of the caller's flags only the wrap-anywhere bit is kept. The label is right-aligned only when a
// value column stands beside it.
int Report::labelFlags(const bool &split, const double &ratio, const int &flags)
{
    // Label cells wrap between words; a word wider than the cell is broken, so
    // that a long unbroken text is never clipped.
    return Qt::TextWordWrap | (flags & Qt::TextWrapAnywhere)
           | (split && ratio > 1 ? Qt::AlignRight : 0);
}

int Report::labelRowHeight(const QString &label, const bool &split, const QString &value,
                           const double &ratio, const int &flags) const
{
    // These widths must match those in WriteLine. With 9000 printable units and ratio 3 the label
    // cell is 3000 wide and the value cell 6000; an unsplit row has one cell over the full width.
    const int cellWidth = int(printableWidth() / (split ? ratio : 1));
    const int valueWidth = ratio > 1 ? int((ratio - 1) * cellWidth) : cellWidth;
    // As tall as the taller cell, so that neither text runs into the next row.
    int h = textHeight(label, cellWidth - 2 * _cellPaddingX, labelFlags(split, ratio, flags));
    // The value counts only when it will be drawn.
    if (split && ratio > 1 && !value.isEmpty())
        h = qMax(h, textHeight(value, valueWidth - 2 * _cellPaddingX, flags));
    return h + _cellPaddingY;
}

void Report::WriteLine(const QString &label, const bool &fill, const bool &split,
                       const QString &value, const double &ratio, const int &flags,
                       const bool &bold)
{
    const int fh = lineHeight();
    const int cellWidth = int(printableWidth() / (split ? ratio : 1));
    const int valueWidth = ratio > 1 ? int((ratio - 1) * cellWidth) : cellWidth;
    const int rowHeight = labelRowHeight(label, split, value, ratio, flags);
    // The top lies one line height above _y, less the padding: _y 1000, line height 200 and
    // padding 40 give 840. Adding the row height to _y afterwards puts the next cell's top exactly
    // on this one's bottom, as long as the line height stays the same.
    const QRect cell(_margin, int(_y - fh + _cellPaddingY), cellWidth, rowHeight);
    // The fill comes before the text, which it would otherwise cover. In a bold split row it spans
    // label and value, 3000 * 3 = 9000 units in the example of labelRowHeight.
    if (fill) {
        const QRect area = bold ? QRect(cell.topLeft(), QSize(int(cellWidth * ratio), rowHeight))
                                : cell;
        _painter->fillRect(area, _fillColor);
        outline(area);
    }
    if (bold)
        _painter->setFont(_boldFont);
    drawCellText(cell, labelFlags(split, ratio, flags), label);
    if (split)
        writeValueCell(cell, value, ratio, valueWidth, flags, bold);
    if (bold)
        _painter->setFont(_font);
    _y += rowHeight;
}

// Draws the borders of a split row and its value. With a ratio of 1 there is no value column, so
// only the label cell is outlined and the value is not drawn. An empty value still gets its box.
void Report::writeValueCell(const QRect &labelCell, const QString &value, const double &ratio,
                            const int &valueWidth, const int &flags, const bool &bold)
{
    const QPen pen = _painter->pen();
    outline(labelCell);
    if (ratio > 1) {
        // QRect::right() is left + width - 1, hence the + 1: a label cell at 100 with width 3000
        // ends at 3099 and the value cell starts at 3100.
        const QRect cell(labelCell.right() + 1, labelCell.top(), valueWidth,
                         labelCell.height());
        outline(cell);
        if (!value.isEmpty()) {
            // Bold rows show the value in the current pen colour, the others in black.
            _painter->setPen(bold ? pen : QPen(Qt::black));
            drawCellText(cell, flags, value);
        }
    }
    _painter->setPen(pen);
}

// The font is a parameter because the height is needed before the painter is switched to bold.
// Each text needs a width at the same index.
int Report::columnsRowHeight(const QStringList &texts, const QList<double> &widths,
                             const int &flags, const QFont &font) const
{
    // As tall as the tallest cell, so that no column runs into the next row.
    const QFontMetrics metrics(font, _writer.data());
    int h = 0;
    for (int i = 0; i < texts.size(); ++i) {
        const QRect box(0, 0, qMax(int(widths.at(i)) - 2 * _cellPaddingX, 1), 0);
        const QString text = wrapped(texts.at(i), box.width(), flags, font);
        h = qMax(h, metrics.boundingRect(box, flags, text).height());
    }
    return h + _cellPaddingY;
}

// The line height comes from the caller, since it may have to be the one in force before a size
// change.
void Report::writeColumns(const QStringList &texts, const QList<double> &widths,
                          const bool &fill, const int &flags, const bool &bold, const int &fh)
{
    // Measured in the font the texts are drawn with.
    const int rowHeight = columnsRowHeight(texts, widths, flags,
                                           bold ? _boldFont : _painter->font());
    const int top = int(_y - fh + _cellPaddingY);
    QList<QRect> cells;
    // The position is summed as a double and cut to whole units per cell, so rounding losses do
    // not add up across the columns.
    double left = _margin;
    for (const double w : widths) {
        cells.append(QRect(int(left), top, int(w), rowHeight));
        left += w;
    }
    // All boxes are finished before any text is drawn, so a neighbour's fill cannot cover it.
    for (const QRect &cell : cells) {
        outline(cell);
        if (fill)
            _painter->fillRect(cell, _fillColor);
    }
    if (bold)
        _painter->setFont(_boldFont);
    for (int i = 0; i < texts.size(); ++i)
        drawCellText(cells.at(i), flags, texts.at(i));
    if (bold)
        _painter->setFont(_font);
    _y += rowHeight;
}

void Report::WriteLine(const QString &c1, const QString &c2, const QString &c3,
                       const double &w1, const double &w2, const double &w3, const bool &fill,
                       const int &flags, const bool &bold, const int &size)
{
    // Taken before the size changes: _y was left by a row of the old size, and only the old line
    // height makes this row start at that row's bottom edge.
    const int fh = lineHeight();
    // A negative size keeps the current font. A new size stays in force for later rows.
    if (size >= 0)
        ChageSize(size);
    writeColumns({c1, c2, c3}, {w1, w2, w3}, fill, flags, bold, fh);
}

void Report::WriteLine(const QString &c1, const QString &c2, const QString &c3,
                       const QString &c4, const double &w1, const double &w2, const double &w3,
                       const double &w4, const bool &fill, const int &flags, const bool &bold)
{
    writeColumns({c1, c2, c3, c4}, {w1, w2, w3, w4}, fill, flags, bold, lineHeight());
}

// Writes the title bar in the larger font, then leaves a black pen and the 168-pixel body font for
// the rows that follow. The painter holds its own copy of the font, so each change to _font is
// also set there.
void Report::startSection(const QString &title)
{
    _painter->setPen(_titleTextColor);
    _font.setPixelSize(196);
    _painter->setFont(_font);
    // Stays set after the title, so later filled rows use this colour until another is assigned.
    _fillColor = QColor(0, 32, 96);
    WriteLine(title, true, false, QString(), _tableHeadWidth, Qt::TextWrapAnywhere, false);
    _painter->setPen(Qt::black);
    _font.setPixelSize(168);
    _painter->setFont(_font);
}

void Report::AddPageRepetitive(const QString &title, const QString &h1, const QString &h2,
                               const QString &h3, const QString &h4)
{
    startSection(title);
    const double width = printableWidth();
    // The four widths add up to the full width: 9000 gives 600, 1680, 3360 and 3360.
    const double w1 = width / 15;
    const double w2 = (width - w1) / 5;
    const double w3 = (width - w1 - w2) / 2;
    WriteLine(h1, h2, h3, h4, w1, w2, w3, w3, false, Qt::TextWrapAnywhere, true);
}

void Report::AddPageRepetitive(const QString &title, const QString &h1, const QString &h2,
                               const QString &h3)
{
    startSection(title);
    const double width = printableWidth();
    // For a width of 9000 the columns are 900, 4050 and 4050.
    const double w1 = width / 10;
    const double w2 = (width - w1) / 2;
    WriteLine(h1, h2, h3, w1, w2, w2, false, Qt::TextWrapAnywhere, true, -1);
}

void Report::PrintHead(const QString &title, const QString &applicationTitle,
                       const bool &newPage, const QString &logo, const QString &customTitle,
                       const QString &customSubtitle)
{
    // Without session information the footer text is empty and drawFooter prints the page number
    // alone.
    const QString footer = _sessionInfo ? _sessionInfo->acquisitionId() : QString();
    PrintHeadWithFooter(title, applicationTitle, newPage, logo, customTitle, customSubtitle,
                        footer);
}

void Report::PrintHeadWithFooter(const QString &title, const QString &applicationTitle,
                                 const bool &newPage, const QString &logo,
                                 const QString &customTitle, const QString &customSubtitle,
                                 const QString &footerText)
{
    // The first page already exists once beginRun has started the painter, so it is headed with
    // newPage false. Counter and writer must advance together, because the final counter becomes
    // the page total.
    if (newPage) {
        _writer->newPage();
        ++_page;
    }
    // The band is 70 points high in device units: 1200 dpi gives 1200 * 70 / 72 = 1166.
    // Multiplying first matters, as 70 / 72 alone is 0 in integers.
    const QRect band(_margin, _margin, _writer->width() - 2 * _margin,
                     _writer->logicalDpiY() * 70 / 72);
    const ReportCustomization customization{true, logo, customTitle, customSubtitle};
    ReportPageFurniture::drawReportHeader(*_painter, band, customization, _logo,
                                          applicationTitle, title, QStringLiteral("v.2.2"));
    // The body starts at a fixed height on each page, whatever the header drew.
    _y = _bodyTop + _sectionGap;
    drawFooter(footerText);
}

void Report::drawFooter(const QString &footerText)
{
    // Size and pen are set before save(), so they outlast this method: the next row would be drawn
    // in 112 pixels unless startSection or ChageSize sets the size first.
    _font.setPixelSize(112);
    _painter->setFont(_font);
    _painter->setPen(Qt::black);
    _painter->save();
    const QFont font = withoutLigatures(_font);
    _painter->setFont(font);
    const int fh = QFontMetrics(font, _writer.data()).height();
    const QRect box(_margin, int(_writer->height() - 0.5 * _margin),
                    _writer->width() - _margin, fh);
    const QString pageText = QCoreApplication::translate("Report", "Page %1 of %2")
                                 .arg(_page)
                                 .arg(_pageCount);
    _painter->drawText(box, Qt::AlignRight, pageText);
    if (!footerText.isEmpty()) {
        const QFontMetricsF metrics(font, _writer.data());
        const double available =
            qMax(box.width() - metrics.horizontalAdvance(pageText) - _margin, 1.0);
        // A footer too long for the space beside the page number is squeezed sideways only. With
        // 6000 units available and a text of 8000, s is 0.75, and the rectangle of 6000 / 0.75 =
        // 8000 fills exactly 6000 on the page. The lower limits of 1 avoid dividing by zero.
        const double s = qMin(1.0, available / qMax(metrics.horizontalAdvance(footerText), 1.0));
        _painter->save();
        // Moving the origin before scaling keeps the text's left edge in place.
        _painter->translate(box.topLeft());
        _painter->scale(s, 1);
        _painter->drawText(QRectF(0, 0, available / s, box.height()),
                           Qt::AlignLeft | Qt::TextSingleLine, footerText);
        _painter->restore();
    }
    _painter->restore();
}

// Returns the first entry in list order with the reference's uid and either type, or cend() if
// there is none. The reference itself can match when its own type is one of the two. The iterator
// is valid only as long as the caller's list is unchanged.
QList<QObject *>::const_iterator Report::findCompanionEvidence(const QList<QObject *> &evidences,
                                                               const Evidence &reference,
                                                               const QString &typeA,
                                                               const QString &typeB)
{
    return std::find_if(evidences.cbegin(), evidences.cend(), [&](QObject *object) {
        const auto *evidence = qobject_cast<const Evidence *>(object);
        if (!evidence || evidence->uid().compare(reference.uid(), Qt::CaseInsensitive) != 0)
            return false;
        return evidence->type().compare(typeA, Qt::CaseInsensitive) == 0
               || evidence->type().compare(typeB, Qt::CaseInsensitive) == 0;
    });
}

bool Report::beginRun(QPdfWriter *writer, const int &pageCount)
{
    // Takes ownership of the writer, also when the run fails to start.
    _writer.reset(writer);
    // Set before the painter begins, since that opens the first page.
    _writer->setPageSize(QPageSize(QPageSize::A4));
    _painter.reset(new QPainter());
    if (!_painter->begin(_writer.data())) {
        _painter.reset();
        _writer.reset();
        return false;
    }
    _page = 1;
    _pageCount = pageCount;
    _y = _bodyTop;
    return true;
}

bool Report::endRun()
{
    // end() completes the PDF on the device, so its result decides whether the run succeeded. The
    // painter is released before the writer it draws on.
    const bool ended = _painter && _painter->end();
    _painter.reset();
    _writer.reset();
    return ended;
}

QTextFrame *Report::insertLocalEvidenceHeader(QTextDocument &document, QTextCursor &cursor)
{
    return ReportPageFurniture::insertLocalEvidenceHeader(document, cursor);
}

bool Report::CreateAcquisitionReport(const QString &path, Acquisition *acquisition,
                                     const QString &logo, const QString &title,
                                     const QString &subtitle)
{
    if (!acquisition || path.isEmpty()) {
        qCritical() << "Report::CreateAcquisitionReport refused: no acquisition or path" << path;
        return false;
    }
    // Saved with their sizes, because the passes resize _font; after this point each path reaches
    // the restore at the end.
    const QFont font = _font;
    const QFont boldFont = _boldFont;
    _font = withoutLigatures(_font);
    _boldFont = withoutLigatures(_boldFont);
    // The first pass only counts the pages for the footers' total.
    QBuffer scratch;
    scratch.open(QIODevice::WriteOnly);
    // The first pass prints a total of 0. This cannot shift any page break, because the footer
    // does not touch _y.
    _pageCount = 0;
    bool written = CreateAcquisitionReportInternal(&scratch, acquisition, logo, title, subtitle);
    // _page keeps its last value after endRun, which is the number of pages drawn.
    _pageCount = _page;
    // A report that cannot be written must not leave an earlier one looking current.
    QFile::remove(path);
    CheckedSaveFile file(path);
    file.setDirectWriteFallback(false);
    // The order matters: the file is opened only after a successful first pass and committed only
    // when the second pass has ended, the device reports no error and something was written.
    written = written && file.open(QIODevice::WriteOnly)
              && CreateAcquisitionReportInternal(&file, acquisition, logo, title, subtitle)
              && file.error() == QFileDevice::NoError && file.size() > 0 && file.commit();
    if (!written)
        qCritical() << "Report::CreateAcquisitionReport cannot write" << path
                    << file.errorString();
    _font = font;
    _boldFont = boldFont;
    return written;
}

bool Report::CreateAcquisitionReportInternal(QIODevice *device, Acquisition *acquisition,
                                             const QString &logo, const QString &title,
                                             const QString &subtitle)
{
    // The total used by the footers is whatever _pageCount holds when the pass starts.
    if (!beginRun(new QPdfWriter(device), _pageCount))
        return false;
    // run() returns nothing, so success is judged by endRun alone.
    AcquisitionReportPass(*this, acquisition, {true, logo, title, subtitle}).run();
    return endRun();
}
