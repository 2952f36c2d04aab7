#pragma once

#include "report/reporttableblock.h"

#include <QStringList>

class AcquisitionReportPass;
class Evidence;
class Report;

// The last section of the acquisition report: every evidence package with its
// number, type, package file name and hash; web and screen acquisitions add a
// preview, web ones the page details, comment, downloads and video payload.
class AcquisitionReportEvidenceList
{
public:
    explicit AcquisitionReportEvidenceList(AcquisitionReportPass &pass);

    void run();

private:
    void listHead();
    void newListPage();
    void detailedEntries();
    void compactEntries();
    void listRow(const Evidence &package);
    void standardEntry(Evidence &package);
    QStringList titleTexts(const Evidence &package) const;
    QString commentText(const Evidence &package) const;
    QString packageName(const Evidence &package) const;
    QString hashText(const Evidence &package) const;
    Evidence *companion(const Evidence &package) const;
    void preview(const Evidence &package);
    void downloads(const Evidence &package);
    void downloadHead();
    void videoEntry(const Evidence &package);
    void addPayloadRows(ReportTableBlock &block, const Evidence &package) const;
    void placeVideoEntry(ReportTableBlock &block);
    void placeContinued(ReportTableBlock &block, const double &imageShare);
    double availableHeight() const;
    // Moves the waiting rows that fit into the page's block; returns its height.
    double takeRows(ReportTableBlock &page, QList<ReportTableRow> &waiting, const bool &first,
                    const double &available) const;
    double entryLimit() const;
    double previewLimit() const;
    static ReportTableRow singleRow(const QString &text);

    AcquisitionReportPass &m_pass;
    Report &m_report;
    int m_number = 0;
    int m_onPage = 0;
};
