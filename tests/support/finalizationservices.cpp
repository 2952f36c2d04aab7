#include "finalizationservices.h"

#include "foundation/systemvars.h"
#include "timestamping/timestamprequestoptions.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Enough of a PDF for the report request, which keeps only answers that are one.
const QByteArray ReportPdf = "%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\ntrailer\n"
                             "<< /Root 1 0 R >>\n%%EOF\n";

} // namespace

FinalizationServices::FinalizationServices() = default;

FinalizationServices::~FinalizationServices()
{
    if (!m_previousFolder.isEmpty())
        QDir::setCurrent(m_previousFolder);
}

bool FinalizationServices::setUp()
{
    if (!m_folder.isValid() || !m_tsa.setUp() || !m_chain.listen() || !m_reports.listen())
        return false;
    connect(&m_chain, &LocalHttpServer::requestReceived, this,
            &FinalizationServices::answerChain);
    setReportsFailing(false);
    SystemVars *vars = SystemVars::GetInstance();
    vars->timestamp = m_chain.url(QString::fromLatin1(ChainPath));
    vars->evidenceReportCreation = m_reports.url(QString::fromLatin1(ReportPath));
    TimestampRequestOptions::DefaultUrl = m_tsa.url();
    if (!QFile::link(m_tsa.toolDirectory(), m_folder.filePath(QStringLiteral("ts"))))
        return false;
    m_previousFolder = QDir::currentPath();
    return QDir::setCurrent(m_folder.path());
}

TestTsa &FinalizationServices::tsa()
{
    return m_tsa;
}

LocalHttpServer &FinalizationServices::chain()
{
    return m_chain;
}

LocalHttpServer &FinalizationServices::reports()
{
    return m_reports;
}

void FinalizationServices::setReportsFailing(bool failing)
{
    if (failing)
        m_reports.setResponse(ReportPath, 503, "service unavailable");
    else
        m_reports.setResponse(ReportPath, 200, ReportPdf, {{"Content-Type", "application/pdf"}});
}

bool FinalizationServices::verifiesTimestamp(const QString &data, const QString &reply) const
{
    QByteArray output;
    return TestTsa::openssl({QStringLiteral("ts"), QStringLiteral("-verify"),
                             QStringLiteral("-data"), data, QStringLiteral("-in"), reply,
                             QStringLiteral("-CAfile"), QStringLiteral("cacert.pem"),
                             QStringLiteral("-untrusted"), QStringLiteral("tsa.crt")},
                            m_tsa.toolDirectory(), &output)
           && output.contains("Verification: OK");
}

int FinalizationServices::requestCount() const
{
    return int(m_tsa.requests().size() + m_chain.requests().size() + m_reports.requests().size());
}

// A receipt for exactly the request's id and hash, as the service gives one.
void FinalizationServices::answerChain()
{
    const LocalHttpServer::Request request = m_chain.requests().constLast();
    const QJsonObject transaction{
        {QStringLiteral("BlockchainName"), QStringLiteral("Test chain")},
        {QStringLiteral("TransactionID"), QStringLiteral("tx-1")},
        {QStringLiteral("EvidenceID"), QString::fromUtf8(request.header("X-RequestID"))},
        {QStringLiteral("SubmittedHash"), QString::fromUtf8(request.header("X-Hash"))},
        {QStringLiteral("ExplorerUrl"), QStringLiteral("https://explorer.test/tx-1")},
        {QStringLiteral("Timestamped String"), QString()},
        {QStringLiteral("BlockchainType"), QStringLiteral("test")},
        {QStringLiteral("Seconds"), QStringLiteral("1")}};
    const QJsonObject answer{{QStringLiteral("Status"), QStringLiteral("ok")},
                             {QStringLiteral("res0"), transaction}};
    m_chain.setResponse(ChainPath, 200, QJsonDocument(answer).toJson(QJsonDocument::Compact),
                        {{"Content-Type", "application/json"}});
}
