// Report's entry points for the evidence, case and cloud reports and the social
// metadata rows, kept apart from its page toolkit because those reports draw
// with that toolkit.
#include "report/report.h"

#include "evidencereport/casereportrequest.h"
#include "evidencereport/cloudevidencereport.h"
#include "evidencereport/localevidencereport.h"
#include "evidencereport/reportsample.h"
#include "evidencereport/socialmetadatareport.h"

namespace {

// Fills the part of the input that the local report overloads have in common. A caller that has a
// comment, an investigator or a context sets it on the returned value; whatever it does not set
// stays as Input initialises it.
LocalEvidenceReport::Input localInput(const Enums::EvidenceType &type, FileInfo *archive,
                                      const bool &saveInCloud, const QJsonArray &social)
{
    LocalEvidenceReport::Input input;
    input.type = type;
    input.archive = archive;
    input.saveInCloud = saveInCloud;
    input.socialMetadata = social;
    return input;
}

} // namespace

bool Report::CreateCaseReport(const QString &reportPath, const QString &requestPath,
                              Case *caseObject, QString *reason)
{
    // The helper is a temporary made for this one call from the session data. Its result is
    // returned unchanged, and reason is handed on for it to fill.
    return CaseReportRequest(_sessionInfo).create(reportPath, requestPath, caseObject, reason);
}

// Runs the cloud report in spite of its general name. No reason is passed, so the caller learns
// the outcome from the returned bool alone.
bool Report::CreateEvidenceReport(const QString &reportPath, const QString &requestPath,
                                  const Enums::EvidenceType &evidenceType, FileInfo *fileInfo,
                                  const bool &saveInCloud, const QString &comment)
{
    return CreateCloudEvidenceReport(reportPath, requestPath, evidenceType, fileInfo,
                                     saveInCloud, comment);
}

bool Report::CreateCloudEvidenceReport(const QString &reportPath, const QString &requestPath,
                                       const Enums::EvidenceType &evidenceType,
                                       FileInfo *fileInfo, const bool &saveInCloud,
                                       const QString &comment, QString *reason)
{
    // The other cloud overload and CreateEvidenceReport both end here, so a change to this call
    // reaches all three. Unlike the local reports, the helper gets only the session data, not this
    // Report or its storage.
    return CloudEvidenceReport(_sessionInfo)
        .create(reportPath, requestPath, evidenceType, fileInfo, saveInCloud, comment, reason);
}

bool Report::CreateCloudEvidenceReport(const QString &reportPath, const QString &requestPath,
                                       const Enums::EvidenceType &evidenceType,
                                       FileInfo *fileInfo, const bool &saveInCloud)
{
    // The empty comment selects the longer overload. A call with only these five arguments would
    // come back to this function.
    return CreateCloudEvidenceReport(reportPath, requestPath, evidenceType, fileInfo,
                                     saveInCloud, QString());
}

// The URL text of the local forms is not used by the report.
bool Report::CreateLocalEvidenceReport(const QString &pdfPath, const QString &jsonPath,
                                       const Enums::EvidenceType &evidenceType,
                                       const QString &url, FileInfo *fileInfo,
                                       const bool &saveInCloud)
{
    // The empty array adds the seventh argument that selects the overload with social metadata, so
    // a report without such data takes the same route as one with an empty list.
    return CreateLocalEvidenceReport(pdfPath, jsonPath, evidenceType, url, fileInfo,
                                     saveInCloud, QJsonArray());
}

bool Report::CreateLocalEvidenceReport(const QString &pdfPath, const QString &jsonPath,
                                       const Enums::EvidenceType &evidenceType,
                                       const QString &, FileInfo *fileInfo,
                                       const bool &saveInCloud, const QJsonArray &social)
{
    // The helper receives this Report itself, since local reports draw with its page toolkit,
    // together with the storage and session data. Neither comment nor investigator is set on the
    // input here, and the customization is a default-constructed one.
    return LocalEvidenceReport(*this, _storage, _sessionInfo)
        .create(pdfPath, jsonPath, localInput(evidenceType, fileInfo, saveInCloud, social),
                ReportCustomization());
}

bool Report::CreateLocalEvidenceReport(const QString &pdfPath, const QString &jsonPath,
                                       const Enums::EvidenceType &evidenceType,
                                       const QString &url, FileInfo *fileInfo,
                                       const bool &saveInCloud, const QJsonArray &social,
                                       const QString &comment)
{
    // Only adds a default customization. The url is passed on merely to fill its place, as the
    // overload called leaves that parameter unnamed.
    return CreateLocalEvidenceReport(pdfPath, jsonPath, evidenceType, url, fileInfo,
                                     saveInCloud, social, comment, ReportCustomization());
}

bool Report::CreateLocalEvidenceReport(const QString &pdfPath, const QString &jsonPath,
                                       const Enums::EvidenceType &evidenceType,
                                       const QString &, FileInfo *fileInfo,
                                       const bool &saveInCloud, const QJsonArray &social,
                                       const QString &comment,
                                       const ReportCustomization &customization)
{
    // From here on the overloads differ only in which optional fields they add to the common
    // input. A new field shared by all local reports belongs in localInput, or some overloads
    // would miss it.
    LocalEvidenceReport::Input input = localInput(evidenceType, fileInfo, saveInCloud, social);
    input.comment = comment;
    return LocalEvidenceReport(*this, _storage, _sessionInfo)
        .create(pdfPath, jsonPath, input, customization);
}

bool Report::CreateLocalEvidenceReport(const QString &pdfPath, const QString &jsonPath,
                                       const Enums::EvidenceType &evidenceType,
                                       const QString &, FileInfo *fileInfo,
                                       const bool &saveInCloud, const QJsonArray &social,
                                       const QString &comment,
                                       const ReportCustomization &customization,
                                       const QString &investigator)
{
    // Repeats the previous overload and adds the investigator. It does not forward to the overload
    // with a context, because it has none to pass, and leaves input.context untouched.
    LocalEvidenceReport::Input input = localInput(evidenceType, fileInfo, saveInCloud, social);
    input.comment = comment;
    input.investigator = investigator;
    return LocalEvidenceReport(*this, _storage, _sessionInfo)
        .create(pdfPath, jsonPath, input, customization);
}

bool Report::CreateLocalEvidenceReport(const QString &pdfPath, const QString &jsonPath,
                                       const Enums::EvidenceType &evidenceType,
                                       const QString &, FileInfo *fileInfo,
                                       const bool &saveInCloud, const QJsonArray &social,
                                       const QString &comment,
                                       const ReportCustomization &customization,
                                       const QString &investigator,
                                       const EvidenceReportContext &context)
{
    LocalEvidenceReport::Input input = localInput(evidenceType, fileInfo, saveInCloud, social);
    input.comment = comment;
    input.investigator = investigator;
    // The input keeps the address of the caller's object, not a copy, so context has to stay alive
    // until create returns. A temporary passed as the argument does, since it lives to the end of
    // the calling expression.
    input.context = &context;
    return LocalEvidenceReport(*this, _storage, _sessionInfo)
        .create(pdfPath, jsonPath, input, customization);
}

bool Report::CreateCustomizationSampleReport(const QString &path,
                                             const ReportCategory &category,
                                             const ReportCustomization &customization)
{
    // The category travels as its plain number, so renumbering the ReportCategory values changes
    // what the sample code receives without any compile error.
    return ReportSample::createCustomizationSample(*this, path, int(category), customization);
}

void Report::CreateSampleReport(const QString &path, const QString &logo, const QString &title,
                                const QString &subtitle)
{
    // The texts go on exactly as given; nothing is checked or defaulted at this level.
    ReportSample::createSample(*this, path, logo, title, subtitle);
}

QList<QPair<QString, QString>> Report::socialMetadataRows(const QJsonObject &document)
{
    // compactSocialMetadata works on a list, so the single document is wrapped in an array and the
    // first result is unwrapped again. Should the list come back empty, at(0) gives an undefined
    // value and toObject an empty object, so the rows are then built from an empty object rather
    // than from an invalid index.
    const QJsonArray forms = SocialMetadataReport::compactSocialMetadata(QJsonArray{document});
    return SocialMetadataReport::buildSocialMetadataRows(forms.at(0).toObject());
}
