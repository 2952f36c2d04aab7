/*
 * Turns one evidence session and its archive into a PDF report and a JSON file built from the same
 * data. create checks the input, data gathers the values into one JSON object and fills a
 * PersistedEvidence beside it, and writeFiles lays out the sections, writes both files and commits
 * them once both have been flushed. The section methods read their texts back from the JSON by
 * key, so a key changed in data must change there too.
 */
#include "evidencereport/localevidencereport.h"

#include "evidencereport/evidencereportcontext.h"
#include "evidencereport/evidencereportdata.h"
#include "evidencereport/persistedevidencereader.h"
#include "evidencereport/socialmetadatareport.h"
#include "report/report.h"
#include "report/reportdisplayzone.h"
#include "session/fileinfo.h"
#include "session/hashinfo.h"
#include "session/sessioninfo.h"
#include "foundation/checkedsavefile.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSqlQuery>

namespace {

const int PreviewLimit = 1600;

QString tr(const char *text)
{
    return QCoreApplication::translate("Report", text);
}

// Gives an empty string for a missing key and also for a number or other non-string value, so what
// the tables show has to be stored as text.
QString textOf(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toString();
}

// Shrinks to the limit on the longer side, 3200 by 2000 becoming 1600 by 1000, and never enlarges.
// A null image has no width or height and passes through unchanged.
QImage fitPreview(const QImage &image)
{
    if (image.width() <= PreviewLimit && image.height() <= PreviewLimit)
        return image;
    return image.scaled(PreviewLimit, PreviewLimit, Qt::KeepAspectRatio,
                        Qt::SmoothTransformation);
}

} // namespace

// Keeps a reference and two pointers, so the report, storage and session must outlive this object.
// A null session is accepted here but refused by create.
LocalEvidenceReport::LocalEvidenceReport(const Report &report, const Storage *storage,
                                         const SessionInfo *session)
    : m_report(report), m_storage(storage), m_session(session)
{
}

bool LocalEvidenceReport::create(const QString &pdfPath, const QString &jsonPath,
                                 const Input &input,
                                 const ReportCustomization &customization) const
{
    if (!checkPreconditions(pdfPath, jsonPath, input)) {
        qWarning().noquote() << "Local evidence report: refused for" << pdfPath << jsonPath;
        return false;
    }
    PersistedEvidence details;
    const QJsonObject reportData = data(input, &details);
    return writeFiles(pdfPath, jsonPath, reportData, details, input.type, customization);
}

// Refuses a missing session, archive, hash set or path, and two paths that name the same file,
// since the PDF and the JSON would then replace each other.
bool LocalEvidenceReport::checkPreconditions(const QString &pdfPath, const QString &jsonPath,
                                             const Input &input) const
{
    // A context must carry this session's evidence ID; otherwise the title, URL and image of other
    // evidence would appear under it. Two empty IDs are not accepted as a match.
    if (input.context
        && (!m_session || input.context->evidenceId.isEmpty()
            || input.context->evidenceId != m_session->evidenceId()))
        return false;
    if (!m_session || !input.archive || !input.archive->hashInfo() || pdfPath.isEmpty()
        || jsonPath.isEmpty())
        return false;
    // Paths that differ only in letter case name one file on many of the
    // volumes a report is written to.
    return comparablePath(pdfPath).compare(comparablePath(jsonPath), Qt::CaseInsensitive) != 0;
}

// A given context replaces the stored evidence completely: storage is not read, and the details
// filled here hold at most title, URL and user agent, so no downloads or left and right browsers
// are reported.
PersistedEvidence LocalEvidenceReport::evidence(const Input &input) const
{
    if (!input.context)
        return PersistedEvidenceReader::read(m_storage, m_session, input.type);
    PersistedEvidence result;
    insertNonEmpty(&result.details, QStringLiteral("title"), input.context->title);
    insertNonEmpty(&result.details, QStringLiteral("url"), input.context->url);
    insertNonEmpty(&result.details, QStringLiteral("userAgent"), input.context->userAgent);
    result.preview = fitPreview(input.context->image);
    return result;
}

QJsonObject LocalEvidenceReport::data(const Input &input, PersistedEvidence *details) const
{
    QJsonObject data =
        EvidenceReportData::build(m_session, input.type, input.archive, input.saveInCloud);
    const ReportDisplayZone zone;
    const QDateTime time =
        ReportDisplayZone::identifierTime(m_session ? m_session->evidenceId() : QString());
    // toObject returns a copy, so changes to summary and package reach the result only through the
    // inserts near the end.
    QJsonObject summary = data.value(QStringLiteral("evidenceSummary")).toObject();
    summary.insert(QStringLiteral("timestamp"), ReportDisplayZone::utcTimeText(time, true));
    summary.insert(QStringLiteral("timestampDisplay"), zone.displayTimeText(time));
    const QDateTime created = input.archive ? input.archive->birthTimeUTC() : QDateTime();
    QJsonObject package = data.value(QStringLiteral("packageDetail")).toObject();
    package.insert(QStringLiteral("creationDate"), ReportDisplayZone::utcTimeText(created, false));
    package.insert(QStringLiteral("creationDateDisplay"), zone.displayTimeText(created));
    data.insert(QStringLiteral("displayTimeZone"), zone.label);
    const QJsonArray social = SocialMetadataReport::compactSocialMetadata(input.socialMetadata);
    if (!social.isEmpty())
        data.insert(QStringLiteral("socialPostMetadata"), social);
    *details = evidence(input);
    // An unset investigator keeps the persisted name, a blank one clears it, and any other text
    // replaces it untrimmed: "  " gives an empty name, while " X " keeps its spaces.
    if (input.investigator)
        details->investigator =
            input.investigator->trimmed().isEmpty() ? QString() : *input.investigator;
    // Unset keeps the stored comment and an empty text removes it. Unlike the investigator, a
    // comment of spaces counts as text and is stored.
    if (input.comment && input.comment->isEmpty())
        details->details.remove(QStringLiteral("comment"));
    else if (input.comment)
        details->details.insert(QStringLiteral("comment"), *input.comment);
    // The comment key is written even when empty, whereas insertNonEmpty leaves out the key of an
    // empty investigator; insertSummarySections decides by that key whether to show its row.
    summary.insert(QStringLiteral("comment"), textOf(details->details, "comment"));
    insertNonEmpty(&summary, QStringLiteral("investigator"), details->investigator);
    if (!input.notes.isEmpty())
        summary.insert(QStringLiteral("notes"), QJsonArray::fromStringList(input.notes));
    data.insert(QStringLiteral("evidenceSummary"), summary);
    data.insert(QStringLiteral("packageDetail"), package);
    if (!details->details.isEmpty())
        data.insert(QStringLiteral("evidenceDetails"), details->details);
    return data;
}

// Both files are opened before any content is produced, so a target that cannot be opened is
// noticed early. Failures up to the flush return before either commit.
bool LocalEvidenceReport::writeFiles(const QString &pdfPath, const QString &jsonPath,
                                     const QJsonObject &data, const PersistedEvidence &evidence,
                                     const Enums::EvidenceType type,
                                     const ReportCustomization &customization) const
{
    CheckedSaveFile pdf(pdfPath);
    CheckedSaveFile json(jsonPath);
    // As with QSaveFile, no fallback means that open fails where a temporary file cannot be
    // created, instead of writing straight into the target.
    pdf.setDirectWriteFallback(false);
    json.setDirectWriteFallback(false);
    if (!pdf.open(QIODevice::WriteOnly) || !json.open(QIODevice::WriteOnly)) {
        qWarning().noquote() << "Local evidence report: cannot open" << pdfPath << jsonPath;
        return false;
    }
    // Declared after the save files and therefore destroyed before them, so on an early return the
    // writer still has its device while it closes.
    LocalEvidenceDocument document(m_report, customization);
    if (!document.setUp(&pdf))
        return false;
    insertSections(&document, data, evidence, type);
    const QJsonObject summary = data.value(QStringLiteral("evidenceSummary")).toObject();
    // The two-argument arg fills both places in one pass, so a "%2" inside the ID stays as text.
    // IDs E1 and A7 give "E1 (A7)".
    const QString footer = QStringLiteral("%1 (%2)").arg(
        textOf(summary, "id"), textOf(data, "parentAcquisitionId"));
    if (!document.separateLayoutLines() || !document.render(footer))
        return false;
    // The PDF is complete in its device only once the writer is gone, so this has to precede the
    // size check and the commit.
    document.release();
    const QByteArray bytes = QJsonDocument(data).toJson(QJsonDocument::Indented);
    // Write errors may stay on the device without render reporting them, hence the error and size
    // tests. Both files are flushed before either is committed, so a failed write can show up
    // while no target has been replaced.
    if (pdf.error() != QFileDevice::NoError || pdf.size() <= 0
        || json.write(bytes) != bytes.size() || !pdf.flush() || !json.flush()) {
        qWarning().noquote() << "Local evidence report: cannot write" << pdfPath << jsonPath;
        return false;
    }
    if (!pdf.commit() || !json.commit()) {
        qWarning().noquote() << "Local evidence report: cannot commit" << pdfPath << jsonPath;
        return false;
    }
    return true;
}

void LocalEvidenceReport::insertSections(LocalEvidenceDocument *document,
                                         const QJsonObject &data,
                                         const PersistedEvidence &evidence,
                                         const Enums::EvidenceType type) const
{
    insertSummarySections(document, data);
    insertDetailsSections(document, evidence.details, evidence);
    insertDownloadSections(document, evidence.details, type);
    insertPackageSection(document, data);
    insertSocialSections(document, data, evidence.details);
}

// Rows built directly here appear even when their value is empty, unlike those that pass through
// appendJsonRow.
void LocalEvidenceReport::insertSummarySections(LocalEvidenceDocument *document,
                                                const QJsonObject &data) const
{
    document->insertSectionTable(
        tr("PARENTS DETAILS"),
        {{tr("Parent Case ID"), textOf(data, "parentCaseId")},
         {tr("Parent Acquisition ID"), textOf(data, "parentAcquisitionId")}},
        QString(), QImage());
    const QJsonObject summary = data.value(QStringLiteral("evidenceSummary")).toObject();
    Rows rows{{tr("Evidence ID"), textOf(summary, "id")},
              {tr("Evidence Owner"), textOf(summary, "owner")}};
    if (summary.contains(QStringLiteral("investigator")))
        rows.append({tr("Investigator Name"), textOf(summary, "investigator")});
    rows.append({tr("Timestamp (UTC)"), textOf(summary, "timestamp")});
    rows.append({tr("Timestamp\n(display time zone)"), textOf(summary, "timestampDisplay")});
    rows.append({tr("Display Time Zone"), textOf(data, "displayTimeZone")});
    // Exactly one version row is shown. The else branch also applies when neither key exists, and
    // the row's value is then empty.
    if (summary.contains(QStringLiteral("sablonetVersion")))
        rows.append({tr("Sablonet Version"), textOf(summary, "sablonetVersion")});
    else
        rows.append({tr("Quillon Version"), textOf(summary, "quillonVersion")});
    rows.append({tr("Type"), textOf(summary, "type")});
    rows.append({tr("Description"), textOf(summary, "description")});
    for (const QJsonValue &note : summary.value(QStringLiteral("notes")).toArray())
        rows.append({tr("Note"), note.toString()});
    document->insertSectionTable(tr("EVIDENCE SUMMARY"), rows, QString(), QImage());
}

// Takes rows from the top level and from the objects "left" and "right". A missing object reads as
// empty and adds nothing, and a details table without rows is skipped.
void LocalEvidenceReport::insertDetailsSections(LocalEvidenceDocument *document,
                                                const QJsonObject &details,
                                                const PersistedEvidence &evidence) const
{
    const QString urlLabel = evidence.mobileAcquisition ? tr("Device ID") : tr("URL");
    Rows rows;
    appendBrowserRows(&rows, urlLabel, details, QString());
    appendBrowserRows(&rows, urlLabel, details.value(QStringLiteral("left")).toObject(),
                      tr(" Left Browser"));
    appendBrowserRows(&rows, urlLabel, details.value(QStringLiteral("right")).toObject(),
                      tr(" Right Browser"));
    appendJsonRow(&rows, tr("Comment"), details, QStringLiteral("comment"));
    if (!rows.isEmpty())
        document->insertSectionTable(tr("EVIDENCE DETAILS"), rows, QString(), QImage());
    if (!evidence.preview.isNull())
        document->insertSectionTable(tr("EVIDENCE PREVIEW"), Rows(), QString(),
                                     evidence.preview);
}

// For type Video, clip.mp4 gets its own section, while notes.pdf and data.txt become "1. File
// Name" and "2. File Name" in the shared table. That table is inserted after the loop, so it
// follows the single sections whatever the order of the items. For types other than Video and
// FileDownload, video files are listed in it too.
void LocalEvidenceReport::insertDownloadSections(LocalEvidenceDocument *document,
                                                 const QJsonObject &details,
                                                 const Enums::EvidenceType type) const
{
    Rows associated;
    int number = 0;
    for (const QJsonValue &value : details.value(QStringLiteral("downloads")).toArray()) {
        const QJsonObject item = value.toObject();
        if (type == Enums::EvidenceType::FileDownload) {
            insertFileDownloadSection(document, item);
            continue;
        }
        if (type == Enums::EvidenceType::Video && isVideoFile(textOf(item, "fileName"))) {
            insertVideoSection(document, item);
            continue;
        }
        // Every associated download takes its number, also one without values.
        const QString prefix = QStringLiteral("%1. ").arg(++number);
        appendJsonRow(&associated, prefix + tr("File Name"), item, QStringLiteral("fileName"));
        appendJsonRow(&associated, prefix + tr("SHA2_256 Hash"), item, QStringLiteral("sha256"));
        appendJsonRow(&associated, prefix + tr("Video Title"), item, QStringLiteral("videoTitle"));
        appendJsonRow(&associated, prefix + tr("Video URL"), item, QStringLiteral("videoUrl"));
    }
    if (!associated.isEmpty())
        document->insertSectionTable(tr("ASSOCIATED DOWNLOADS"), associated, QString(),
                                     QImage());
}

void LocalEvidenceReport::insertFileDownloadSection(LocalEvidenceDocument *document,
                                                    const QJsonObject &item) const
{
    // A non-empty archive name switches both the heading and the name row; the original file name
    // and the hash are shown either way if present.
    const bool secured = !textOf(item, "secureArchiveName").isEmpty();
    Rows rows;
    appendJsonRow(&rows, tr("Original File Name"), item, QStringLiteral("originalFileName"));
    if (secured)
        appendJsonRow(&rows, tr("Secure Archive Name"), item,
                      QStringLiteral("secureArchiveName"));
    else
        appendJsonRow(&rows, tr("File Name"), item, QStringLiteral("fileName"));
    appendJsonRow(&rows, tr("SHA2_256 Hash"), item, QStringLiteral("sha256"));
    if (!rows.isEmpty())
        document->insertSectionTable(secured ? tr("SECURED FILE DOWNLOAD INFORMATION")
                                             : tr("FILE DOWNLOAD INFORMATION"),
                                     rows, QString(), QImage());
}

void LocalEvidenceReport::insertVideoSection(LocalEvidenceDocument *document,
                                             const QJsonObject &item) const
{
    Rows rows;
    appendJsonRow(&rows, tr("Video Title"), item, QStringLiteral("videoTitle"));
    appendJsonRow(&rows, tr("Original Video URL"), item, QStringLiteral("videoUrl"));
    appendJsonRow(&rows, tr("Video File Name"), item, QStringLiteral("fileName"));
    appendJsonRow(&rows, tr("SHA-256"), item, QStringLiteral("sha256"));
    if (!rows.isEmpty())
        document->insertSectionTable(tr("VIDEO DETAILS"), rows, QString(), QImage());
}

void LocalEvidenceReport::insertPackageSection(LocalEvidenceDocument *document,
                                               const QJsonObject &data) const
{
    const QJsonObject package = data.value(QStringLiteral("packageDetail")).toObject();
    // Without a date the value stays empty; appending the suffix regardless would print a lone
    // "UTC".
    const QString created = textOf(package, "creationDate");
    const Rows rows{
        {tr("File Name"), textOf(package, "filename")},
        {tr("File Size (Bytes)"), textOf(package, "fileSizeBytes")},
        {tr("Creation Date (UTC)"),
         created.isEmpty() ? QString() : QStringLiteral("%1 UTC").arg(created)},
        {tr("Creation Date\n(display time zone)"), textOf(package, "creationDateDisplay")},
        {tr("MD5_128 Hash"), textOf(package, "md5Hash")},
        {tr("SHA2_256 Hash"), textOf(package, "SHA2_256Hash")},
        {tr("SHA3_256 Hash"), textOf(package, "SHA3_256Hash")}};
    document->insertSectionTable(
        tr("EVIDENCE PACKAGE DETAILS & HASH VALUES"), rows,
        tr("The entire evidence content has been included into an archive (.zip file), saved "
           "and hashed as below:"),
        QImage());
}

void LocalEvidenceReport::insertSocialSections(LocalEvidenceDocument *document,
                                               const QJsonObject &data,
                                               const QJsonObject &details) const
{
    // A non-blank URL of the right browser marks a two-browser capture. Otherwise the item's side
    // is ignored and a "left" item gets the plain title.
    const bool dualView = !textOf(details.value(QStringLiteral("right")).toObject(), "url")
                               .trimmed()
                               .isEmpty();
    for (const QJsonValue &value : data.value(QStringLiteral("socialPostMetadata")).toArray()) {
        const QJsonObject item = value.toObject();
        const bool profile = textOf(item.value(QStringLiteral("target")).toObject(), "type")
                             == QLatin1String("profile");
        QString title = profile ? tr("SOCIAL PROFILE METADATA") : tr("SOCIAL POST METADATA");
        const QString side = textOf(item, "side");
        if (dualView && side == QLatin1String("left"))
            title += tr(" - LEFT BROWSER");
        else if (dualView && side == QLatin1String("right"))
            title += tr(" - RIGHT BROWSER");
        // A section even without rows: the reader sees that metadata was captured.
        document->insertSectionTable(title, SocialMetadataReport::buildSocialMetadataRows(item),
                                     QString(), QImage());
    }
}

// Judges by the name alone, using what follows the last dot in lower case: "Clip.MP4" matches as
// mp4, and a name without a dot gives an empty suffix and does not match.
bool LocalEvidenceReport::isVideoFile(const QString &fileName)
{
    static const QStringList suffixes = {
        QStringLiteral("mp4"),  QStringLiteral("webm"), QStringLiteral("mkv"),
        QStringLiteral("mov"),  QStringLiteral("avi"),  QStringLiteral("m4v"),
        QStringLiteral("mpeg"), QStringLiteral("mpg"),  QStringLiteral("wmv"),
        QStringLiteral("ts"),   QStringLiteral("m2ts"), QStringLiteral("flv"),
        QStringLiteral("ogv"),  QStringLiteral("3gp")};
    return suffixes.contains(QFileInfo(fileName).suffix().toLower());
}

// Resolves links and ".." as far as the file system allows: an existing file by itself, a file not
// yet created through its folder. The exists() tests matter because canonicalFilePath returns an
// empty string for a missing path, which would make two different missing files compare as equal.
QString LocalEvidenceReport::comparablePath(const QString &path)
{
    const QFileInfo file(path);
    if (file.exists())
        return file.canonicalFilePath();
    const QFileInfo folder(file.absolutePath());
    if (folder.exists())
        return QDir(folder.canonicalFilePath()).filePath(file.fileName());
    return QDir::cleanPath(file.absoluteFilePath());
}

// Adds three positional values, so the SQL needs its placeholders in the order evidence,
// acquisition, case, after those already bound. The session must not be null.
void LocalEvidenceReport::bindEvidenceScope(const SessionInfo *session, QSqlQuery *query)
{
    query->addBindValue(session->evidenceId());
    query->addBindValue(session->acquisitionId());
    query->addBindValue(session->caseId());
}

// With an empty text an existing value under the key stays; it is not removed.
void LocalEvidenceReport::insertNonEmpty(QJsonObject *object, const QString &key,
                                         const QString &text)
{
    if (!text.isEmpty())
        object->insert(key, text);
}

// Spaces alone count as blank here, but an accepted value is stored untrimmed.
void LocalEvidenceReport::appendNonBlankRow(Rows *rows, const QString &label,
                                            const QString &value)
{
    if (!value.trimmed().isEmpty())
        rows->append({label, value});
}

// A missing key, a non-string value and an empty text all give no row; a value of spaces does give
// one.
void LocalEvidenceReport::appendJsonRow(Rows *rows, const QString &label,
                                        const QJsonObject &object, const QString &key)
{
    const QString text = object.value(key).toString();
    if (!text.isEmpty())
        rows->append({label, text});
}

void LocalEvidenceReport::appendBrowserRows(Rows *rows, const QString &urlLabel,
                                            const QJsonObject &object, const QString &suffix)
{
    // The leading space of the suffix serves the one-line labels, as in "Title Left Browser"; here
    // it is trimmed and replaced by a line break, giving "User Agent" above "Left Browser".
    const QString agentSuffix =
        suffix.isEmpty() ? QString() : QLatin1Char('\n') + suffix.trimmed();
    appendJsonRow(rows, tr("Title") + suffix, object, QStringLiteral("title"));
    appendJsonRow(rows, urlLabel + suffix, object, QStringLiteral("url"));
    appendJsonRow(rows, tr("User Agent") + agentSuffix, object, QStringLiteral("userAgent"));
}
