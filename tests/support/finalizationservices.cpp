/*
 * Brings up the local servers and points the report setting of the process at one of them. setUp
 * has to succeed before a finalisation runs; it stops at the first part that does not come up and
 * returns false.
 */
#include "finalizationservices.h"

#include "foundation/systemvars.h"

namespace {

// Enough of a PDF for the report request, which keeps only answers that are one.
const QByteArray ReportPdf = "%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\ntrailer\n"
                             "<< /Root 1 0 R >>\n%%EOF\n";

} // namespace

bool FinalizationServices::setUp()
{
    if (!m_folder.isValid() || !m_timestamps.setUp(m_folder.path()) || !m_reports.listen())
        return false;
    // The working answer is in place before the address is published.
    setReportsFailing(false);
    // The URL is asked for after listen(), when the port is known.
    SystemVars::GetInstance()->evidenceReportCreation =
        m_reports.url(QString::fromLatin1(ReportPath));
    return true;
}

TestTsa &FinalizationServices::tsa()
{
    return m_timestamps.tsa();
}

LocalHttpServer &FinalizationServices::chain()
{
    return m_timestamps.chain();
}

LocalHttpServer &FinalizationServices::reports()
{
    return m_reports;
}

void FinalizationServices::setReportsFailing(bool failing)
{
    // Sets the answer for the same path either way, so a test can switch between two
    // finalisations.
    if (failing)
        m_reports.setResponse(ReportPath, 503, "service unavailable");
    else
        m_reports.setResponse(ReportPath, 200, ReportPdf, {{"Content-Type", "application/pdf"}});
}

bool FinalizationServices::verifiesTimestamp(const QString &data, const QString &reply) const
{
    return m_timestamps.verifiedByOpenssl(data, reply);
}
