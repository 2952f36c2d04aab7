/*
 * Draws the header band and the footer of PDF pages, and reserves the space for a header in a text
 * document. For the band, drawReportHeader picks logo and texts, has fillHeaderDocument lay out
 * two small text documents, and has drawHeaderBlock shrink and paint each. The drawing methods
 * save the painter on entry and restore it at the end, so the caller's font, pen and transform
 * survive.
 */
#include "report/reportpagefurniture.h"

#include "foundation/systemvars.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>

const QColor ReportPageFurniture::ReportBlue = QColor(32, 56, 100, 255);

QTextFrame *ReportPageFurniture::insertLocalEvidenceHeader(QTextDocument &document,
                                                           QTextCursor &cursor)
{
    QPaintDevice *device = document.documentLayout()->paintDevice();
    // A fixed frame height counts in units of the layout's device, so 70 points are converted: 96
    // dpi gives about 93.3 units. Without a device one unit is taken as one point.
    const int dpiY = device ? device->logicalDpiY() : 72;
    QTextFrameFormat format;
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    format.setHeight(QTextLength(QTextLength::FixedLength, dpiY * 70.0 / 72.0));
    format.setBorder(0);
    format.setMargin(0);
    format.setBottomMargin(18);
    QTextFrame *frame = cursor.insertFrame(format);
    cursor = frame->lastCursorPosition();
    // The last position is still inside the frame; one step further leaves it. The cursor is the
    // caller's own, so what the caller inserts next lands in the body below the header.
    cursor.movePosition(QTextCursor::NextCharacter);
    QTextCharFormat base;
    base.setFontFamilies({QStringLiteral("Arial")});
    base.setFontPointSize(10);
    base.setFontWeight(QFont::Normal);
    base.setForeground(ReportBlue);
    cursor.insertBlock(QTextBlockFormat(), base);
    cursor.setCharFormat(base);
    return frame;
}

QTextCharFormat ReportPageFurniture::headerCharFormat(const int &pixelSize, const bool &bold)
{
    QFont font(QStringLiteral("Arial"));
    // Sized in pixels because drawReportHeader scales the painter so that one unit is a point. A
    // point size would be enlarged by the device resolution during layout and then again by the
    // painter.
    font.setPixelSize(pixelSize);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    QTextCharFormat format;
    format.setFont(font, QTextCharFormat::FontPropertiesAll);
    format.setForeground(QBrush(ReportBlue, Qt::SolidPattern));
    return format;
}

QImage ReportPageFurniture::headerLogo(const ReportCustomization &customization,
                                       const QImage &defaultLogo)
{
    QImage logo;
    if (customization.enabled && !customization.logo.isEmpty())
        logo = QImage::fromData(QByteArray::fromBase64(customization.logo.toLatin1()));
    // Text that doesn't decode to an image leaves a null logo and ends up here too, so a broken
    // custom logo falls back to the default. The result is null only when the default is null.
    if (logo.isNull())
        logo = defaultLogo;
    // Keeps the proportions: 300 by 100 becomes 150 by 50. Smaller logos stay as they are.
    if (logo.width() > 150 || logo.height() > 150)
        logo = logo.scaled(150, 150, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return logo;
}

QString ReportPageFurniture::siteText()
{
    QString site = SystemVars::GetInstance()->wwwPage;
    site.remove(QStringLiteral("https://"));
    if (site.endsWith(QLatin1Char('/')))
        site.chop(1);
    return site;
}

void ReportPageFurniture::fillHeaderDocument(QTextDocument &document, const double &width,
                                             const Qt::Alignment &alignment,
                                             const QString &first, const int &firstSize,
                                             const QString &second, const int &secondSize,
                                             const bool &secondBold)
{
    // The default document margin would shift the text inside its box and add to the height
    // measured later.
    document.setDocumentMargin(0);
    QTextOption option = document.defaultTextOption();
    // Breaks a long word that has no spaces, such as a web address, instead of letting it widen
    // the document beyond its column.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document.setDefaultTextOption(option);
    document.setTextWidth(width);
    QTextBlockFormat block;
    block.setAlignment(alignment);
    block.setTopMargin(0);
    block.setBottomMargin(0);
    QTextCursor cursor(&document);
    // A new document already holds one empty block. It is formatted and filled here, since
    // inserting a block first would leave a blank line on top.
    cursor.setBlockFormat(block);
    cursor.insertText(first, headerCharFormat(firstSize, true));
    cursor.insertBlock(block);
    cursor.insertText(second, headerCharFormat(secondSize, secondBold));
}

void ReportPageFurniture::drawHeaderBlock(QPainter &painter, QTextDocument &document,
                                          const QRectF &box, const bool &centred)
{
    const QSizeF size = document.size();
    // The tighter of height and width decides, and 1.0 prevents enlarging. A document 200 wide and
    // 72 high in a box of 200 by 54 gets 0.75; centred, its 150 units then start 25 from the left
    // edge. The lower bound of 1.0 on the size avoids division by zero.
    const double f = qMin(1.0, qMin(box.height() / qMax(size.height(), 1.0),
                                    box.width() / qMax(size.width(), 1.0)));
    const double x = centred ? box.x() + (box.width() - size.width() * f) / 2 : box.x();
    painter.save();
    painter.translate(x, box.y());
    painter.scale(f, f);
    document.drawContents(&painter);
    painter.restore();
}

void ReportPageFurniture::drawReportHeader(QPainter &painter, const QRect &rect,
                                           const ReportCustomization &customization,
                                           const QImage &defaultLogo,
                                           const QString &defaultTitle,
                                           const QString &reportName, const QString &version)
{
    // Converts device units to points: at 1200 dpi a rect 10000 wide is 600 points. The columns
    // then follow as 198 for logo and title, of which the logo takes up to 54 and the title 132
    // starting at 60, and 204 for the name.
    const double scale = painter.device() ? painter.device()->logicalDpiX() / 72.0 : 1.0;
    const double w = rect.width() / scale;
    const double h = rect.height() / scale;
    const QImage logo = headerLogo(customization, defaultLogo);
    const bool custom = customization.enabled;
    const QString title =
        custom && !customization.title.isEmpty() ? customization.title : defaultTitle;
    const QString subtitle =
        custom && !customization.subtitle.isEmpty() ? customization.subtitle : siteText();
    const double column = 0.33 * w;
    const QRectF logoBox(0, 0, qMin(0.4 * column, 54.0), qMin(h, 54.0));
    const QRectF titleBox(logoBox.width() + 6, 0, qMax(column - logoBox.width() - 12, 1.0), h);
    const QRectF nameBox(column, 0, 0.34 * w, h);
    // Laid out for the device it is drawn on, so that glyph positions match the
    // font there and the PDF keeps the header as readable text.
    QTextDocument titleDocument;
    titleDocument.documentLayout()->setPaintDevice(painter.device());
    fillHeaderDocument(titleDocument, titleBox.width(), Qt::AlignLeft, title, 14, subtitle, 10,
                       false);
    QTextDocument nameDocument;
    nameDocument.documentLayout()->setPaintDevice(painter.device());
    fillHeaderDocument(nameDocument, nameBox.width(), Qt::AlignHCenter, reportName, 18, version,
                       12, true);
    painter.save();
    // Moves before scaling, because the corner of rect is in device units while everything drawn
    // afterwards is in points.
    painter.translate(rect.topLeft());
    painter.scale(scale, scale);
    if (!logo.isNull()) {
        // Fits the logo to its box in both directions, so in a box of 54 by 54 a logo of 20 by 10
        // is drawn at 54 by 27.
        const QSizeF fitted = QSizeF(logo.size()).scaled(logoBox.size(), Qt::KeepAspectRatio);
        painter.drawImage(QRectF(logoBox.topLeft(), fitted), logo);
    }
    drawHeaderBlock(painter, titleDocument, titleBox, false);
    drawHeaderBlock(painter, nameDocument, nameBox, true);
    painter.restore();
}

void ReportPageFurniture::drawPageFooter(QPainter &painter, const QRect &rect,
                                         const QString &leftText, const int &page,
                                         const int &pageCount)
{
    painter.save();
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(8);
    painter.setFont(font);
    painter.setPen(ReportBlue);
    const QString pageText =
        QCoreApplication::translate("Report", "Page %1 of %2").arg(page).arg(pageCount);
    // Drawn before the left text, whose squeezing transform would otherwise apply to the page
    // number as well.
    painter.drawText(rect, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, pageText);
    if (!leftText.isEmpty()) {
        const QFontMetricsF metrics(painter.font(), painter.device());
        // Room left of the page number, less a gap of 16, and at least 1 so that the scale below
        // stays positive.
        const double free =
            qMax(rect.width() - (metrics.horizontalAdvance(pageText) + 2) - 16, 1.0);
        const double textWidth = qMax(metrics.horizontalAdvance(leftText), 1.0);
        const double s = qMin(1.0, free / textWidth);
        painter.translate(rect.topLeft());
        painter.scale(s, 1);
        // The box is widened by the same factor the painter is squeezed by. With 8000 free and a
        // text 10000 wide, s is 0.8 and the box is 10000, which shows as 8000.
        painter.drawText(QRectF(0, 0, free / s, rect.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, leftText);
    }
    painter.restore();
}
