#pragma once

#include "report/reportcustomization.h"
#include "report/reportdisplayzone.h"

#include <QString>
#include <functional>

class Acquisition;
class Report;

// One rendering pass of the acquisition report on the report's running writer
// and painter: page 1, the options, the network environment, the session video
// (for a mail acquisition, then the marked mails not downloaded) and the
// evidence list. Every row is checked against the page bottom: a row
// that does not fit goes to a new page of its section, and a row taller than a
// page is cut at line ends over several pages, so nothing overlaps or is lost.
class AcquisitionReportPass
{
public:
    AcquisitionReportPass(Report &report, Acquisition *acquisition,
                          const ReportCustomization &customization);

    void run();

    Report &report() const { return m_report; }
    Acquisition *acquisition() const { return m_acquisition; }
    QString meta(const QString &key) const;
    static QString tr(const char *text);

    // Page head on a new page, with or without the acquisition id footer form.
    void newPage();
    void newPageWithFooter();
    // What a section draws at the top of each further page it needs.
    void setContinuation(const std::function<void()> &continuation);
    void heading(const QString &text);
    void gap();
    // Label form of WriteLine (split) with page breaks and cutting as needed.
    void row(const QString &label, const QString &value, const double &ratio,
             const int &flags);
    void valueRow(const QString &label, const QString &value, const int &flags);
    void paragraph(const QString &text);
    void lineRow(const QString &text, const int &flags);
    // Breaks the page unless a row of this height fits above the bottom limit.
    void ensureRoom(const double &height);
    double bottomLimit() const;
    double rowTop() const;

private:
    void continuePage();
    bool onFreshPage() const;
    void writeCut(const QString &label, const QString &value, const double &ratio,
                  const int &flags);
    void pageOne();
    QString operatorName() const;
    void packageSection();
    void options();
    void printOptionsHead();
    void writeOptionRow(const QString &label, const QString &value);
    static QString enabledText(const bool &enabled);
    QString dnsOverHttpsText() const;
    QString cookieConsentText() const;
    void pagesVisited();
    void imagesNotShown();
    void networkEnvironment();
    void pcapSection();
    QString pcapStatement() const;
    void harBlock();
    void bodyCaptureBlock();
    void netLogBlock();
    void sessionVideo();
    void videoFiles();
    void mailsNotDownloaded();

    Report &m_report;
    Acquisition *m_acquisition = nullptr;
    ReportCustomization m_customization;
    QString m_title;
    QString m_applicationTitle;
    std::function<void()> m_continuation;
    double m_pageStartY = 0;
    ReportDisplayZone m_zone;
};
