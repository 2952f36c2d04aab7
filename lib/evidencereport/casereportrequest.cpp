#include "evidencereport/casereportrequest.h"

#include "database/case.h"
#include "database/evidence.h"
#include "foundation/timestamp.h"
#include "session/acquisition.h"
#include "session/fileinfo.h"
#include "session/hashinfo.h"
#include "session/sessioninfo.h"
#include "foundation/systemvars.h"

#include <QDebug>
#include <QJsonDocument>

CaseReportRequest::CaseReportRequest(const SessionInfo *session, const int deadlineMs)
    : m_session(session), m_deadlineMs(deadlineMs)
{
}

bool CaseReportRequest::create(const QString &reportPath, const QString &requestPath,
                               Case *reportCase, QString *reason) const
{
    const QJsonObject data = request(reportCase, m_session);
    if (data.isEmpty()) {
        qWarning().noquote() << "CaseReportRequest: the case has no package; no case report"
                             << reportPath;
        if (reason)
            *reason = QStringLiteral("the case has no package");
        return false;
    }
    const QByteArray bytes = QJsonDocument(data).toJson(QJsonDocument::Indented);
    const CloudReportRequest::Result result =
        CloudReportRequest(m_session, m_deadlineMs)
            .send(reportPath, requestPath, SystemVars::GetInstance()->caseReportCreation, bytes);
    if (!result.ok)
        qWarning().noquote() << "CaseReportRequest: no case report for"
                             << reportCase->internalId() << result.error;
    if (reason)
        *reason = result.error;
    return result.ok;
}

QJsonObject CaseReportRequest::request(Case *reportCase, const SessionInfo *session)
{
    if (!reportCase || !reportCase->archive() || !reportCase->archive()->hashInfo())
        return QJsonObject();
    const QDateTime created = reportCase->creationDate();
    const QDateTime closed = reportCase->closureDate();
    QJsonObject data;
    data.insert(QStringLiteral("caseId"), reportCase->internalId());
    data.insert(QStringLiteral("url"), SystemVars::GetInstance()->reports
                                           + reportCase->archive()->hashInfo()->md5());
    data.insert(QStringLiteral("tosaveinthecloud"), reportCase->doOnlineReports());
    data.insert(QStringLiteral("owner"), reportCase->owner());
    data.insert(QStringLiteral("creationTime"), TimeStamp::ForGUIUTC(created, true));
    data.insert(QStringLiteral("closureTime"), TimeStamp::ForGUIUTC(closed, true));
    data.insert(QStringLiteral("displayTimeZone"), TimeStamp::DisplayTimeZoneName());
    data.insert(QStringLiteral("creationTimeDisplay"), TimeStamp::ForGUIDisplay(created, true));
    data.insert(QStringLiteral("closureTimeDisplay"), TimeStamp::ForGUIDisplay(closed, true));
    data.insert(QStringLiteral("sablonetVersion"), session ? session->version() : QString());
    data.insert(QStringLiteral("packageDetail"), packageDetail(reportCase));
    data.insert(QStringLiteral("acquisitions"), acquisitions(reportCase));
    return data;
}

QJsonObject CaseReportRequest::packageDetail(const Case *reportCase)
{
    const FileInfo *package = reportCase->archive();
    const HashInfo *hashes = package->hashInfo();
    QJsonObject detail;
    detail.insert(QStringLiteral("filename"), package->fileName());
    detail.insert(QStringLiteral("fileSizeBytes"), QString::number(package->size()));
    detail.insert(QStringLiteral("creationDate"),
                  TimeStamp::ForGUIUTC(package->birthTimeUTC(), true));
    detail.insert(QStringLiteral("creationDateDisplay"),
                  TimeStamp::ForGUIDisplay(package->birthTimeUTC(), true));
    detail.insert(QStringLiteral("md5Hash"), hashes->md5());
    detail.insert(QStringLiteral("sha2_256Hash"), hashes->sha2_256());
    detail.insert(QStringLiteral("sha3Hash"), hashes->sha3_256());
    return detail;
}

QJsonArray CaseReportRequest::acquisitions(Case *reportCase)
{
    QJsonArray list;
    int number = 0;
    for (QObject *object : reportCase->acquisitions()) {
        ++number;
        auto *acquisition = qobject_cast<Acquisition *>(object);
        if (acquisition)
            list.append(acquisitionEntry(acquisition, number));
    }
    return list;
}

// An evidence without a package keeps its number only, so that numbering
// stays aligned with the archived-evidence list.
QJsonObject CaseReportRequest::acquisitionEntry(Acquisition *acquisition, const int number)
{
    QJsonObject entry;
    entry.insert(QStringLiteral("number"), QString::number(number));
    const FileInfo *package = acquisition->archive();
    if (package) {
        entry.insert(QStringLiteral("name"), package->fileName());
        entry.insert(QStringLiteral("sha256Hash"),
                     package->hashInfo() ? package->hashInfo()->sha2_256() : QString());
    }
    QJsonArray evidences;
    int position = 0;
    for (QObject *object : acquisition->evidencesArchive()) {
        QJsonObject item;
        item.insert(QStringLiteral("number"), QStringLiteral("%1.%2").arg(number).arg(++position));
        auto *evidence = qobject_cast<Evidence *>(object);
        const FileInfo *archive = evidence ? evidence->archive() : nullptr;
        if (archive) {
            item.insert(QStringLiteral("name"), archive->fileName());
            item.insert(QStringLiteral("sha256Hash"),
                        archive->hashInfo() ? archive->hashInfo()->sha2_256() : QString());
        }
        evidences.append(item);
    }
    entry.insert(QStringLiteral("evidences"), evidences);
    return entry;
}
