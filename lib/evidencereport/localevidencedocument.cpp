/*
 * Builds a rich-text document of bordered two-column tables and paints it page by page into a PDF
 * writer. setUp has to succeed first, because the building and painting methods work on the writer
 * and document it creates. Tables are then appended at the shared cursor, separateLayoutLines
 * turns laid-out lines into blocks, render paints the pages, and release closes the writer.
 * Layout, page offsets, clipping and footer placement all derive from m_pageSize, the printable
 * page without the footer strip.
 */
#include "evidencereport/localevidencedocument.h"

#include "report/report.h"
#include "report/reportpagefurniture.h"
#include "foundation/systemvars.h"

#include <QAbstractTextDocumentLayout>
#include <QDebug>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>

#include <algorithm>

// One pending split of a block between two of its laid-out lines.
struct LineSplit
{
    int position = 0;
    QTextBlockFormat blockFormat;
    QTextCharFormat charFormat;
};

namespace {

const QColor BorderColor(96, 96, 96);

QTextTableCellFormat bodyCellFormat(const bool withLeftBorder)
{
    QTextTableCellFormat format;
    // setBorder writes all four sides, so it has to come before the top and left widths, which it
    // would otherwise reset to 0.
    format.setBorder(0);
    format.setTopBorder(0.5);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setBorderBrush(QBrush(BorderColor));
    if (withLeftBorder)
        format.setLeftBorder(0.5);
    return format;
}

QTextTableFormat sectionTableFormat()
{
    QTextTableFormat format;
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    format.setColumnWidthConstraints({QTextLength(QTextLength::PercentageLength, 25),
                                      QTextLength(QTextLength::PercentageLength, 75)});
    format.setBorder(0.75);
    format.setBorderBrush(QBrush(BorderColor));
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setBorderCollapse(false);
    format.setCellSpacing(0);
    format.setCellPadding(3);
    format.setHeaderRowCount(1);
    format.setBottomMargin(12);
    return format;
}

// Expects 32-bit pixels with an alpha channel that were cleared to transparent before painting.
// Testing alpha instead of colour makes white text count as content too.
bool hasInk(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) != 0)
                return true;
        }
    }
    return false;
}

} // namespace

const QString LocalEvidenceDocument::ReportTitle = QStringLiteral("Evidence Report");
const QString LocalEvidenceDocument::VersionLabel = QStringLiteral("v.2.0");
const QString LocalEvidenceDocument::PreviewResourceName =
    QStringLiteral("local-evidence-report-preview");
const QColor LocalEvidenceDocument::HeaderColor(32, 56, 100, 255);

LocalEvidenceDocument::LocalEvidenceDocument(const Report &report,
                                             const ReportCustomization &customization)
    : m_report(report), m_customization(customization)
{
}

LocalEvidenceDocument::~LocalEvidenceDocument() = default;

bool LocalEvidenceDocument::setUp(QIODevice *pdfDevice)
{
    m_writer = std::make_unique<QPdfWriter>(pdfDevice);
    m_writer->setResolution(96);
    if (!m_writer->setPageSize(QPageSize(QPageSize::A4))
        || !m_writer->setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter))
        return false;
    m_writer->setTitle(ReportTitle);
    m_writer->setCreator(SystemVars::GetInstance()->appTitle);
    m_document = std::make_unique<QTextDocument>();
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(10);
    font.setItalic(false);
    m_document->setDefaultFont(font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAnywhere);
    m_document->setDefaultTextOption(option);
    // Makes the layout measure fonts at the writer's 96 dpi, so that line breaks and page heights
    // agree with what is later painted.
    m_document->documentLayout()->setPaintDevice(m_writer.get());
    // A4 less 15 mm on each side is about 680 by 1009 pixels at 96 dpi; the 24-pixel footer strip
    // leaves about 985 for text. Resolution and margins must be set before this, as width() and
    // height() depend on them.
    m_pageSize = QSizeF(m_writer->width(), m_writer->height() - footerHeight());
    if (m_pageSize.isEmpty())
        return false;
    m_document->setPageSize(m_pageSize);
    m_cursor = QTextCursor(m_document.get());
    m_baseFormat = QTextCharFormat();
    m_baseFormat.setFontFamilies(QStringList{QStringLiteral("Arial")});
    m_baseFormat.setFontPointSize(10);
    m_baseFormat.setFontWeight(400);
    m_baseFormat.setForeground(QBrush(HeaderColor));
    m_cursor.setCharFormat(m_baseFormat);
    m_headerFrame = Report::insertLocalEvidenceHeader(*m_document, m_cursor);
    return true;
}

// Row 0 holds the title, row 1 the intro if there is one, then come the label and value rows, and
// a non-null image takes the last row. With an intro, seven rows and no image, first is 2 and
// count is 9; with just an image they are 1 and 2.
void LocalEvidenceDocument::insertSectionTable(const QString &title, const Rows &rows,
                                               const QString &intro, const QImage &image)
{
    const int first = intro.isEmpty() ? 1 : 2;
    const int count = first + rows.size() + (image.isNull() ? 0 : 1);
    // One edit: the document is laid out again once per table, not after every cell.
    QTextCursor edit(m_document.get());
    edit.beginEditBlock();
    QTextTable *table = m_cursor.insertTable(count, 2, sectionTableFormat());
    for (int row = 1; row < count; ++row) {
        table->cellAt(row, 0).setFormat(bodyCellFormat(false));
        table->cellAt(row, 1).setFormat(bodyCellFormat(true));
    }
    insertTitleRow(table, title);
    if (!intro.isEmpty()) {
        table->mergeCells(1, 0, 1, 2);
        table->cellAt(1, 0).setFormat(bodyCellFormat(false));
        QTextCharFormat introText = m_baseFormat;
        introText.setForeground(QBrush(Qt::black));
        table->cellAt(1, 0).firstCursorPosition().insertText(intro, introText);
    }
    QTextCharFormat labelText = m_baseFormat;
    labelText.setFontWeight(700);
    for (int i = 0; i < rows.size(); ++i) {
        QTextCursor label = table->cellAt(first + i, 0).firstCursorPosition();
        // The alignment is set before the text because a label may contain a line feed: insertText
        // then starts another block, which inherits the format.
        QTextBlockFormat right;
        right.setAlignment(Qt::AlignRight);
        label.setBlockFormat(right);
        label.insertText(rows.at(i).first + QLatin1Char(':'), labelText);
        table->cellAt(first + i, 1).firstCursorPosition().insertText(rows.at(i).second,
                                                                     m_baseFormat);
    }
    if (!image.isNull())
        insertTableImage(table, count - 1, image);
    // insertTable left the cursor in the first cell. It has to return to the end of the root
    // frame, or the next table would be nested in this one.
    m_cursor = m_document->rootFrame()->lastCursorPosition();
    m_cursor.insertBlock(QTextBlockFormat(), m_baseFormat);
    m_cursor.setCharFormat(m_baseFormat);
    edit.endEditBlock();
}

void LocalEvidenceDocument::insertTitleRow(QTextTable *table, const QString &title)
{
    table->mergeCells(0, 0, 1, 2);
    QTextTableCellFormat format;
    format.setBorder(0);
    format.setBackground(QBrush(HeaderColor));
    table->cellAt(0, 0).setFormat(format);
    QTextCharFormat text = m_baseFormat;
    text.setForeground(QBrush(m_report.titleTextColor()));
    text.setFontWeight(700);
    table->cellAt(0, 0).firstCursorPosition().insertText(title, text);
}

void LocalEvidenceDocument::insertTableImage(QTextTable *table, const int row,
                                             const QImage &image)
{
    table->mergeCells(row, 0, 1, 2);
    table->cellAt(row, 0).setFormat(bodyCellFormat(false));
    // The image format below finds the picture by this name alone. The name is fixed, so a second
    // image in the same document would replace the first.
    m_document->addResource(QTextDocument::ImageResource, QUrl(PreviewResourceName), image);
    const double width =
        std::max(1.0, m_pageSize.width() - 2 * m_document->documentMargin() - 10);
    const double height = m_pageSize.height() * 0.45 - 10;
    // The smallest ratio satisfies both limits, and 1.0 prevents enlarging. On a 680 by 985 text
    // area with a document margin of 4 the limits are 662 and about 433, so a 1600 by 900 image
    // shrinks to about 662 by 372. The image must not be null, as its sides are divisors.
    const double scale =
        std::min({height / image.height(), width / image.width(), 1.0});
    QTextImageFormat format;
    format.setName(PreviewResourceName);
    format.setWidth(image.width() * scale);
    format.setHeight(image.height() * scale);
    QTextCursor cursor = table->cellAt(row, 0).firstCursorPosition();
    QTextBlockFormat block;
    block.setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    block.setNonBreakableLines(true);
    cursor.setBlockFormat(block);
    cursor.insertImage(format);
}

bool LocalEvidenceDocument::separateLayoutLines()
{
    // Upper bound on the splits that can be made, which guarantees that the loop ends. A block's
    // length counts its separator, so four characters give length 5 and allow 3 cuts.
    int budget = 0;
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next())
        budget += block.length() >= 3 ? block.length() - 2 : 0;
    for (;;) {
        QList<LineSplit> splits;
        if (!collectSplits(&splits))
            return false;
        if (splits.isEmpty())
            return true;
        if (splits.size() > budget) {
            qWarning() << "Local evidence report line separation made no progress";
            return false;
        }
        budget -= splits.size();
        applySplits(splits);
    }
}

bool LocalEvidenceDocument::collectSplits(QList<LineSplit> *splits) const
{
    // Called for its side effect: asking for the size makes Qt finish the layout, without which
    // the line counts below could be incomplete.
    m_document->documentLayout()->documentSize();
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        if (!layout)
            continue;
        QTextBlockFormat format = block.blockFormat();
        format.setTopMargin(0);
        format.setBottomMargin(0);
        int previous = 0;
        for (int i = 1; i < layout->lineCount(); ++i) {
            const int start = layout->lineAt(i).textStart();
            // A cut must fall after the previous one and before the block separator at length - 1.
            // With ten characters the length is 11, and starts 1 to 9 are accepted.
            if (start <= previous || start >= block.length() - 1) {
                qWarning() << "Local evidence report has an unsplittable text layout";
                return false;
            }
            QTextCursor cursor(m_document.get());
            cursor.setPosition(block.position() + start);
            splits->append({block.position() + start, format, cursor.charFormat()});
            previous = start;
        }
    }
    return true;
}

void LocalEvidenceDocument::applySplits(const QList<LineSplit> &splits)
{
    // From the end, so that the positions still hold; laid out once after all.
    QTextCursor edit(m_document.get());
    edit.beginEditBlock();
    for (auto it = splits.crbegin(); it != splits.crend(); ++it) {
        QTextCursor cursor(m_document.get());
        cursor.setPosition(it->position);
        // The front part stays in the cursor's block and gets the zeroed margins here; insertBlock
        // passes the same format to the part behind the cut. Margins left in place would open gaps
        // within a paragraph.
        cursor.setBlockFormat(it->blockFormat);
        cursor.insertBlock(it->blockFormat, it->charFormat);
    }
    edit.endEditBlock();
}

// Paints pages from the last backwards onto a transparent image and stops at the first with
// content, so blank pages between filled ones are kept. Page 0 is not tested, and a failure to
// paint returns the current count, which keeps a page rather than losing content.
int LocalEvidenceDocument::countNonBlankPages() const
{
    int pages = m_document->pageCount();
    if (pages <= 1)
        return pages;
    QImage image(m_pageSize.toSize(), QImage::Format_ARGB32);
    if (image.isNull())
        return pages;
    const int dotsPerMeter = qRound(m_writer->resolution() / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    while (pages > 1) {
        image.fill(Qt::transparent);
        QPainter painter;
        if (!painter.begin(&image))
            return pages;
        paintPage(&painter, pages - 1);
        if (!painter.end() || hasInk(image))
            return pages;
        --pages;
    }
    return pages;
}

bool LocalEvidenceDocument::render(const QString &footerText)
{
    const int pages = countNonBlankPages();
    QPainter painter;
    if (!painter.begin(m_writer.get()))
        return false;
    const QRect footer = footerRect().toRect();
    for (int i = 0; i < pages; ++i) {
        if (i > 0 && !m_writer->newPage()) {
            painter.end();
            return false;
        }
        paintPage(&painter, i);
        ReportPageFurniture::drawPageFooter(painter, footer, footerText, i + 1, pages);
    }
    return painter.end();
}

// The layout is one tall strip, and page n starts at n times the page height: with a height of
// 985, page index 2 is shifted up by 1970 and shows 1970 to 2955.
void LocalEvidenceDocument::paintPage(QPainter *painter, const int index) const
{
    if (index == 0)
        ReportPageFurniture::drawReportHeader(*painter, headerRect().toRect(), m_customization,
                                              m_report.logo(),
                                              SystemVars::GetInstance()->appTitle, ReportTitle,
                                              VersionLabel);
    const double height = m_pageSize.height();
    painter->save();
    // This clip is in page coordinates and must precede the translation; set afterwards, it would
    // move with the strip and hide later pages. context.clip below is in document coordinates.
    painter->setClipRect(QRectF(QPointF(0, 0), m_pageSize), Qt::ReplaceClip);
    painter->translate(0, -index * height);
    QAbstractTextDocumentLayout::PaintContext context;
    context.cursorPosition = -1;
    context.clip = QRectF(0, index * height, m_pageSize.width(), height);
    m_document->documentLayout()->draw(painter, context);
    painter->restore();
}

// The document goes first, since its layout uses the writer as paint device. Afterwards
// headerRect, footerRect and footerHeight must not be called, because they dereference the
// released objects.
void LocalEvidenceDocument::release()
{
    m_document.reset();
    m_writer.reset();
    m_headerFrame = nullptr;
}

QTextDocument *LocalEvidenceDocument::document() const
{
    return m_document.get();
}

QTextFrame *LocalEvidenceDocument::headerFrame() const
{
    return m_headerFrame;
}

QSizeF LocalEvidenceDocument::pageSize() const
{
    return m_pageSize;
}

QPdfWriter *LocalEvidenceDocument::writer() const
{
    return m_writer.get();
}

QRectF LocalEvidenceDocument::headerRect() const
{
    QRectF rect = m_document->documentLayout()->frameBoundingRect(m_headerFrame);
    rect.setHeight(m_writer->logicalDpiY() * 70.0 / 72.0);
    return rect;
}

QRectF LocalEvidenceDocument::footerRect() const
{
    const double margin = m_document->documentMargin();
    return QRectF(margin, m_pageSize.height(), m_pageSize.width() - 2 * margin,
                  footerHeight());
}

// 18 points, or 24 pixels at 96 dpi. setUp calls this before the document exists, so it may rely
// on the writer alone.
double LocalEvidenceDocument::footerHeight() const
{
    return m_writer->logicalDpiY() * 18.0 / 72.0;
}
