#include "evidencereport/evidencereportdata.h"

#include "database/evidence.h"
#include "foundation/timestamp.h"
#include "session/fileinfo.h"
#include "session/hashinfo.h"
#include "session/sessioninfo.h"
#include "foundation/systemvars.h"

#include <QCoreApplication>
#include <QMetaEnum>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("Report", text);
}

QString joined(const QString &sentence, const QString &ending)
{
    const QString app = SystemVars::GetInstance()->appTitle;
    return sentence + QLatin1Char(' ') + app + QLatin1Char(' ') + ending;
}

QString typeSentence(const Enums::EvidenceType type)
{
    using T = Enums::EvidenceType;
    switch (type) {
    case T::Screenshot:
        return joined(tr("The evidence contains a screenshot taken by the user using"),
                      tr("Browser"));
    case T::Pageshot:
        return tr("The evidence contains one or more screenshots that represent the entire "
                  "loaded content inside the")
               + QLatin1Char(' ') + SystemVars::GetInstance()->appTitle
               + QStringLiteral(" Browser Tab.");
    case T::PageSource:
    case T::AutoScrollPageSource:
        return joined(tr("The evidence contains the source code extracted from the page "
                         "loaded inside the"),
                      tr("Browser Tab."));
    case T::FileDownload:
        return joined(tr("The evidence contains a file downloaded by the user using"),
                      tr("Browser"));
    case T::Regionshot:
        return joined(tr("The evidence contains a region defined by user"), tr("Browser"));
    default:
        return tr("Unknown");
    }
}

} // namespace

QJsonObject EvidenceReportData::build(const SessionInfo *session,
                                      const Enums::EvidenceType type, const FileInfo *package,
                                      const bool saveInCloud)
{
    const HashInfo *hashes = package ? package->hashInfo() : nullptr;
    QJsonObject data;
    data.insert(QStringLiteral("url"), SystemVars::GetInstance()->reports
                                           + (hashes ? hashes->md5() : QString()));
    data.insert(QStringLiteral("parentCaseId"), session ? session->caseId() : QString());
    data.insert(QStringLiteral("parentAcquisitionId"),
                session ? session->acquisitionId() : QString());
    data.insert(QStringLiteral("tosaveinthecloud"), saveInCloud);
    data.insert(QStringLiteral("displayTimeZone"), TimeStamp::DisplayTimeZoneName());
    data.insert(QStringLiteral("evidenceSummary"), summary(session, type));
    data.insert(QStringLiteral("packageDetail"), packageDetail(package));
    return data;
}

QString EvidenceReportData::description(const SessionInfo *session,
                                        const Enums::EvidenceType type)
{
    QString text = typeSentence(type);
    const QString screen = session ? session->screenCaptureDescription() : QString();
    if (!screen.isEmpty())
        text += QLatin1Char('\n') + screen;
    return text;
}

QJsonObject EvidenceReportData::summary(const SessionInfo *session,
                                        const Enums::EvidenceType type)
{
    const QString id = session ? session->evidenceId() : QString();
    const QDateTime time = TimeStamp::FromFileName(Evidence::Prefix, id);
    const bool sablonet = SystemVars::GetInstance()->appType == Enums::AppTypes::Sablonet;
    const char *typeName = QMetaEnum::fromType<Enums::EvidenceType>().valueToKey(
        static_cast<int>(type));
    QJsonObject summary;
    summary.insert(QStringLiteral("id"), id);
    summary.insert(QStringLiteral("owner"), QStringLiteral("Redacted"));
    summary.insert(QStringLiteral("timestamp"), TimeStamp::ForGUIUTC(time, true));
    summary.insert(QStringLiteral("timestampDisplay"), TimeStamp::ForGUIDisplay(time, true));
    summary.insert(sablonet ? QStringLiteral("sablonetVersion") : QStringLiteral("quillonVersion"),
                   session ? session->version() : QString());
    summary.insert(QStringLiteral("type"), QString::fromLatin1(typeName ? typeName : ""));
    summary.insert(QStringLiteral("description"), description(session, type));
    summary.insert(QStringLiteral("comment"), QString());
    return summary;
}

QJsonObject EvidenceReportData::packageDetail(const FileInfo *package)
{
    const HashInfo *hashes = package ? package->hashInfo() : nullptr;
    const QDateTime birth = package ? package->birthTimeUTC() : QDateTime();
    QJsonObject detail;
    detail.insert(QStringLiteral("filename"), package ? package->fileName() : QString());
    detail.insert(QStringLiteral("fileSizeBytes"),
                  QString::number(package ? package->size() : 0));
    detail.insert(QStringLiteral("creationDate"), TimeStamp::ForGUI(birth));
    detail.insert(QStringLiteral("creationDateDisplay"), TimeStamp::ForGUIDisplay(birth, true));
    detail.insert(QStringLiteral("md5Hash"), hashes ? hashes->md5() : QString());
    detail.insert(QStringLiteral("SHA2_256Hash"), hashes ? hashes->sha2_256() : QString());
    detail.insert(QStringLiteral("SHA3_256Hash"), hashes ? hashes->sha3_256() : QString());
    return detail;
}
