#pragma once

#include "norvalib_global.h"
#include "foundation/enums.h"
#include "report/reportcategory.h"
#include "report/reportcustomization.h"
#include "report/reportdisplayzone.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QRect>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

class Acquisition;
class Case;
class Evidence;
class FileInfo;
class QIODevice;
class QObject;
class QPainter;
class QPdfWriter;
class QTextCursor;
class QTextDocument;
class QTextFrame;
class SessionInfo;
class Storage;
struct EvidenceReportContext;

// The one object through which the system produces its reports. A caller makes
// one on its stack, runs one report with it and drops it. Painter-driven reports
// (the acquisition report and its sample) draw in the PDF writer's device units
// (1200 per inch). A copy shares the writer and the painter.
// Used by one thread for the whole run.
class NORVALIB_EXPORT Report
{
public:
    // Display time zone of a report.
    using ReportTimeZone = ReportDisplayZone;

    // Split ratios of label-value rows: the label cell takes 1/ratio of the width.
    static const double _tableHeadWidth;
    static const double _tableHeadWidth3;
    static const double _tableHeadWidth4;

    // Either pointer may be null.
    Report(Storage *storage, SessionInfo *sessionInfo);

    // Acquisition report, drawn twice (the first pass counts the pages). Returns
    // whether the file was written completely.
    bool CreateAcquisitionReport(const QString &path, Acquisition *acquisition,
                                 const QString &logo, const QString &title,
                                 const QString &subtitle);

    // Page primitives of the painter-driven reports.
    void PrintHead(const QString &title, const QString &applicationTitle, const bool &newPage,
                   const QString &logo, const QString &customTitle,
                   const QString &customSubtitle);
    void PrintHeadWithFooter(const QString &title, const QString &applicationTitle,
                             const bool &newPage, const QString &logo,
                             const QString &customTitle, const QString &customSubtitle,
                             const QString &footerText);
    void WriteLine(const QString &label, const bool &fill, const bool &split,
                   const QString &value, const double &ratio, const int &flags,
                   const bool &bold);
    void WriteLine(const QString &c1, const QString &c2, const QString &c3, const double &w1,
                   const double &w2, const double &w3, const bool &fill, const int &flags,
                   const bool &bold, const int &size);
    void WriteLine(const QString &c1, const QString &c2, const QString &c3, const QString &c4,
                   const double &w1, const double &w2, const double &w3, const double &w4,
                   const bool &fill, const int &flags, const bool &bold);
    void AddPageRepetitive(const QString &title, const QString &h1, const QString &h2,
                           const QString &h3, const QString &h4);
    void AddPageRepetitive(const QString &title, const QString &h1, const QString &h2,
                           const QString &h3);
    void ChageSize(const int &n);
    void ChageSize(const int &n, const QFont &font);

    // First evidence with the reference's uid and typeA or typeB (case ignored);
    // the end of the list when there is none.
    static QList<QObject *>::const_iterator findCompanionEvidence(
        const QList<QObject *> &evidences, const Evidence &reference, const QString &typeA,
        const QString &typeB);

    // Reports made by the report service and the local evidence report; defined in
    // lib/reportcatalogue, above the reports they make. A service report that was
    // not made gives false with the reason in `reason` when that is not null.
    bool CreateCaseReport(const QString &reportPath, const QString &requestPath,
                          Case *caseObject, QString *reason = nullptr);
    bool CreateEvidenceReport(const QString &reportPath, const QString &requestPath,
                              const Enums::EvidenceType &evidenceType, FileInfo *fileInfo,
                              const bool &saveInCloud, const QString &comment);
    bool CreateCloudEvidenceReport(const QString &reportPath, const QString &requestPath,
                                   const Enums::EvidenceType &evidenceType,
                                   FileInfo *fileInfo, const bool &saveInCloud,
                                   const QString &comment, QString *reason = nullptr);
    bool CreateCloudEvidenceReport(const QString &reportPath, const QString &requestPath,
                                   const Enums::EvidenceType &evidenceType,
                                   FileInfo *fileInfo, const bool &saveInCloud);
    bool CreateLocalEvidenceReport(const QString &pdfPath, const QString &jsonPath,
                                   const Enums::EvidenceType &evidenceType,
                                   const QString &url, FileInfo *fileInfo,
                                   const bool &saveInCloud);
    bool CreateLocalEvidenceReport(const QString &pdfPath, const QString &jsonPath,
                                   const Enums::EvidenceType &evidenceType,
                                   const QString &url, FileInfo *fileInfo,
                                   const bool &saveInCloud, const QJsonArray &social);
    bool CreateLocalEvidenceReport(const QString &pdfPath, const QString &jsonPath,
                                   const Enums::EvidenceType &evidenceType,
                                   const QString &url, FileInfo *fileInfo,
                                   const bool &saveInCloud, const QJsonArray &social,
                                   const QString &comment);
    bool CreateLocalEvidenceReport(const QString &pdfPath, const QString &jsonPath,
                                   const Enums::EvidenceType &evidenceType,
                                   const QString &url, FileInfo *fileInfo,
                                   const bool &saveInCloud, const QJsonArray &social,
                                   const QString &comment,
                                   const ReportCustomization &customization);
    bool CreateLocalEvidenceReport(const QString &pdfPath, const QString &jsonPath,
                                   const Enums::EvidenceType &evidenceType,
                                   const QString &url, FileInfo *fileInfo,
                                   const bool &saveInCloud, const QJsonArray &social,
                                   const QString &comment,
                                   const ReportCustomization &customization,
                                   const QString &investigator);
    bool CreateLocalEvidenceReport(const QString &pdfPath, const QString &jsonPath,
                                   const Enums::EvidenceType &evidenceType,
                                   const QString &url, FileInfo *fileInfo,
                                   const bool &saveInCloud, const QJsonArray &social,
                                   const QString &comment,
                                   const ReportCustomization &customization,
                                   const QString &investigator,
                                   const EvidenceReportContext &context);
    bool CreateCustomizationSampleReport(const QString &path, const ReportCategory &category,
                                         const ReportCustomization &customization);
    void CreateSampleReport(const QString &path, const QString &logo, const QString &title,
                            const QString &subtitle);

    // Bounded (label, value) rows of one social metadata document, as the local
    // evidence report and the social information dialog show them; defined in
    // lib/reportcatalogue.
    static QList<QPair<QString, QString>> socialMetadataRows(const QJsonObject &document);

    // Header frame of a text-document report (70 points high); the page painter
    // fills its area with the header band.
    static QTextFrame *insertLocalEvidenceHeader(QTextDocument &document, QTextCursor &cursor);

    // Read by the report builders of other units.
    const QImage &logo() const { return _logo; }
    Storage *storage() const { return _storage; }
    SessionInfo *sessionInfo() const { return _sessionInfo; }
    QColor titleTextColor() const { return _titleTextColor; }

    // Painter-driven run on a device: begins writer and painter for page 1 of
    // pageCount; false when the painter does not start. endRun ends the painter
    // and releases both; returns whether the painter ended cleanly.
    bool beginRun(QPdfWriter *writer, const int &pageCount);
    bool endRun();

private:
    friend class AcquisitionReportPass;
    friend class AcquisitionReportEvidenceList;

    static QFont withoutLigatures(const QFont &font);
    static int labelFlags(const bool &split, const double &ratio, const int &flags);
    // Height the label form of WriteLine gives its row with the painter's font.
    int labelRowHeight(const QString &label, const bool &split, const QString &value,
                       const double &ratio, const int &flags) const;
    int printableWidth() const;
    int lineHeight() const;
    // The text with its line breaks between words when flags ask for wrapping.
    QString wrapped(const QString &text, const int &width, const int &flags,
                    const QFont &font) const;
    int textHeight(const QString &text, const int &width, const int &flags) const;
    void drawCellText(const QRect &cell, const int &flags, const QString &text);
    void outline(const QRect &cell);
    void writeValueCell(const QRect &labelCell, const QString &value, const double &ratio,
                        const int &valueWidth, const int &flags, const bool &bold);
    int columnsRowHeight(const QStringList &texts, const QList<double> &widths,
                         const int &flags, const QFont &font) const;
    void writeColumns(const QStringList &texts, const QList<double> &widths, const bool &fill,
                      const int &flags, const bool &bold, const int &fh);
    // Title bar in amber on navy, then black 168 px body text.
    void startSection(const QString &title);
    void drawFooter(const QString &footerText);
    bool CreateAcquisitionReportInternal(QIODevice *device, Acquisition *acquisition,
                                         const QString &logo, const QString &title,
                                         const QString &subtitle);

    QImage _logo;
    int _margin = 500;
    int _bodyTop = 1800;
    int _cellPaddingX = 100;
    int _cellPaddingY = 50;
    int _sectionGap = 100;
    QColor _titleTextColor = QColor(255, 192, 0);
    QColor _fillColor = QColor(0, 32, 96);
    QFont _font;
    QFont _boldFont;
    QSharedPointer<QPainter> _painter;
    double _y = 0;
    QSharedPointer<QPdfWriter> _writer;
    Storage *_storage = nullptr;
    SessionInfo *_sessionInfo = nullptr;
    int _page = 0;
    int _pageCount = 0;
};
