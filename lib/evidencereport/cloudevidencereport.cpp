#include "evidencereport/cloudevidencereport.h"

#include "evidencereport/evidencereportdata.h"
#include "foundation/systemvars.h"

#include <QDebug>
#include <QJsonDocument>

CloudEvidenceReport::CloudEvidenceReport(const SessionInfo *session, const int deadlineMs)
    : m_session(session), m_deadlineMs(deadlineMs)
{
}

bool CloudEvidenceReport::create(const QString &reportPath, const QString &requestPath,
                                 const Enums::EvidenceType type, const FileInfo *package,
                                 const bool saveInCloud, const QString &comment,
                                 QString *reason) const
{
    const QJsonObject data = request(m_session, type, package, saveInCloud, comment);
    const QByteArray bytes = QJsonDocument(data).toJson(QJsonDocument::Indented);
    const CloudReportRequest::Result result =
        CloudReportRequest(m_session, m_deadlineMs)
            .send(reportPath, requestPath, SystemVars::GetInstance()->evidenceReportCreation,
                  bytes);
    if (!result.ok)
        qWarning().noquote() << "CloudEvidenceReport: no redacted evidence report for"
                             << reportPath << result.error;
    if (reason)
        *reason = result.error;
    return result.ok;
}

QJsonObject CloudEvidenceReport::request(const SessionInfo *session,
                                         const Enums::EvidenceType type,
                                         const FileInfo *package, const bool saveInCloud,
                                         const QString &comment)
{
    QJsonObject data = EvidenceReportData::build(session, type, package, saveInCloud);
    QJsonObject summary = data.value(QStringLiteral("evidenceSummary")).toObject();
    summary.insert(QStringLiteral("comment"), comment);
    data.insert(QStringLiteral("evidenceSummary"), summary);
    return data;
}
