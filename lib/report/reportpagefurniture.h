#pragma once

#include "norvalib_global.h"
#include "report/reportcustomization.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <QTextCharFormat>

class QPainter;
class QTextCursor;
class QTextDocument;
class QTextFrame;

// Header band, page footer and header frame shared by the PDF reports. All of it
// draws in the report blue and the family "Arial".
class NORVALIB_EXPORT ReportPageFurniture
{
public:
    static const QColor ReportBlue;

    // Inserts the empty 70-point header frame at the cursor and starts the body
    // block in Arial 10 point, report blue.
    static QTextFrame *insertLocalEvidenceHeader(QTextDocument &document, QTextCursor &cursor);
    // Logo, product title and subtitle at the left, report name and version in
    // the middle third; works in points, blocks are only ever shrunk to fit.
    static void drawReportHeader(QPainter &painter, const QRect &rect,
                                 const ReportCustomization &customization,
                                 const QImage &defaultLogo, const QString &defaultTitle,
                                 const QString &reportName, const QString &version);
    // "Page %1 of %2" at the right; the left text squeezed sideways, never cut.
    static void drawPageFooter(QPainter &painter, const QRect &rect, const QString &leftText,
                               const int &page, const int &pageCount);
    static QTextCharFormat headerCharFormat(const int &pixelSize, const bool &bold);

    // The logo a header shows: the customisation's when enabled and decodable,
    // else the default; reduced to fit 150 by 150.
    static QImage headerLogo(const ReportCustomization &customization,
                             const QImage &defaultLogo);
    // www_page without "https://" and without one trailing "/".
    static QString siteText();

private:
    static void drawHeaderBlock(QPainter &painter, QTextDocument &document,
                                const QRectF &box, const bool &centred);
    static void fillHeaderDocument(QTextDocument &document, const double &width,
                                   const Qt::Alignment &alignment, const QString &first,
                                   const int &firstSize, const QString &second,
                                   const int &secondSize, const bool &secondBold);
};
