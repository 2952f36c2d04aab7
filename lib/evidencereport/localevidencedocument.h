#pragma once

#include "norvalib_global.h"

#include "report/reportcustomization.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPair>
#include <QSizeF>
#include <QString>
#include <QTextCharFormat>
#include <QTextCursor>

#include <memory>

class QIODevice;
class QPainter;
class QPdfWriter;
class QTextDocument;
class QTextFrame;
class QTextTable;
class Report;
struct LineSplit;

// The local evidence report as one rich-text document of two-column section
// tables, rendered to A4 PDF pages with the header band on the first page and
// the footer on every page. One document per report run, on one thread.
class NORVALIB_EXPORT LocalEvidenceDocument
{
public:
    using Rows = QList<QPair<QString, QString>>;

    static const QString ReportTitle;   // "Evidence Report"
    static const QString VersionLabel;  // "v.2.0"
    static const QString PreviewResourceName;
    static const QColor HeaderColor;

    // The report is borrowed for the document's life; the customization is
    // copied, as callers often pass a temporary.
    LocalEvidenceDocument(const Report &report, const ReportCustomization &customization);
    ~LocalEvidenceDocument();
    LocalEvidenceDocument(const LocalEvidenceDocument &) = delete;
    LocalEvidenceDocument &operator=(const LocalEvidenceDocument &) = delete;

    // PDF writer on the open device (96 dpi, A4, 15 mm margins), document and
    // the page header frame. False when the writer refuses the page settings.
    bool setUp(QIODevice *pdfDevice);
    void insertSectionTable(const QString &title, const Rows &rows, const QString &intro,
                            const QImage &image);
    // Makes every laid-out line a block of its own so that pages break between
    // lines only; false (logged) when a layout cannot be split.
    bool separateLayoutLines();
    // Pages to emit: trailing pages that paint nothing are dropped.
    int countNonBlankPages() const;
    bool render(const QString &footerText);
    // Ends the writer so that the PDF data is complete in its device.
    void release();

    QTextDocument *document() const;
    QTextFrame *headerFrame() const;
    QSizeF pageSize() const;
    QPdfWriter *writer() const;
    QRectF headerRect() const;
    QRectF footerRect() const;
    double footerHeight() const;

private:
    void applySplits(const QList<LineSplit> &splits);
    bool collectSplits(QList<LineSplit> *splits) const;
    void insertTitleRow(QTextTable *table, const QString &title);
    void insertTableImage(QTextTable *table, const int row, const QImage &image);
    void paintPage(QPainter *painter, const int index) const;

    const Report &m_report;
    const ReportCustomization m_customization;
    std::unique_ptr<QPdfWriter> m_writer;
    std::unique_ptr<QTextDocument> m_document;
    QTextCursor m_cursor;
    QTextCharFormat m_baseFormat;
    QTextFrame *m_headerFrame = nullptr;
    QSizeF m_pageSize;
};
