/*
 * Writes a one-page sample PDF that shows how a report customization looks, for either the
 * acquisition or the evidence report. Both public methods end in createCustomizationSample(),
 * which opens the file, has the matching private method draw into it and commits only after
 * drawing and flushing succeeded.
 */
#include "evidencereport/reportsample.h"

#include "evidencereport/localevidencedocument.h"
#include "report/report.h"
#include "report/reportcustomization.h"
#include "report/reportpagefurniture.h"
#include "foundation/checkedsavefile.h"
#include "foundation/systemvars.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPainter>
#include <QPdfWriter>

bool ReportSample::createCustomizationSample(Report &report, const QString &path,
                                             const int category,
                                             const ReportCustomization &customization)
{
    // Refused before a file is opened, so a bad category leaves the path untouched.
    if (path.isEmpty() || (category != AcquisitionCategory && category != EvidenceCategory))
        return false;
    CheckedSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning().noquote() << "Report sample: cannot open" << path << file.errorString();
        return false;
    }
    const bool drawn = category == EvidenceCategory
                           ? evidenceSample(report, &file, customization)
                           : acquisitionSample(report, &file, customization);
    // The order matters: each step runs only if the one before succeeded, so a failed drawing or
    // flush is never committed.
    if (!drawn || !file.flush() || !file.commit()) {
        qWarning().noquote() << "Report sample: not written" << path;
        return false;
    }
    return true;
}

bool ReportSample::createSample(Report &report, const QString &path, const QString &logo,
                                const QString &title, const QString &subtitle)
{
    ReportCustomization customization;
    // Without this flag acquisitionSample() would pass empty texts instead of the logo, title and
    // subtitle set here.
    customization.enabled = true;
    customization.logo = logo;
    customization.title = title;
    customization.subtitle = subtitle;
    return createCustomizationSample(report, path, AcquisitionCategory, customization);
}

bool ReportSample::evidenceSample(Report &report, CheckedSaveFile *file,
                                  const ReportCustomization &customization)
{
    LocalEvidenceDocument document(report, customization);
    if (!document.setUp(file))
        return false;
    // Declared after the document so that it is destroyed first, on early returns too; it paints
    // on the writer that the document provides.
    QPainter painter;
    if (!painter.begin(document.writer()))
        return false;
    ReportPageFurniture::drawReportHeader(painter, document.headerRect().toRect(), customization,
                                          report.logo(), SystemVars::GetInstance()->appTitle,
                                          LocalEvidenceDocument::ReportTitle,
                                          LocalEvidenceDocument::VersionLabel);
    // The literal text shows which ids stand in the footer; the sample is page 1 of 1.
    ReportPageFurniture::drawPageFooter(painter, document.footerRect().toRect(),
                                        QStringLiteral("Evidence ID (Acquisition ID)"), 1, 1);
    // Ending the painter completes the PDF, which must happen before the caller flushes the file.
    return painter.end();
}

bool ReportSample::acquisitionSample(Report &report, CheckedSaveFile *file,
                                     const ReportCustomization &customization)
{
    if (!report.beginRun(new QPdfWriter(file), 1)) {
        // The run is ended even when it could not begin, so each beginRun() here is paired with
        // one endRun().
        report.endRun();
        return false;
    }
    // When customization is disabled, its values are replaced by empty strings even if they are
    // filled in.
    const bool custom = customization.enabled;
    report.PrintHeadWithFooter(QCoreApplication::translate("Report", "Acquisition Report"),
                               SystemVars::GetInstance()->appTitle, false,
                               custom ? customization.logo : QString(),
                               custom ? customization.title : QString(),
                               custom ? customization.subtitle : QString(),
                               QStringLiteral("Acquisition ID"));
    return report.endRun();
}
