#pragma once

#include "norvalib_global.h"

#include "foundation/enums.h"
#include "evidencereport/localevidencedocument.h"
#include "evidencereport/persistedevidence.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

class FileInfo;
class QSqlQuery;
class Report;
class SessionInfo;
class Storage;
struct EvidenceReportContext;
struct ReportCustomization;

// The local evidence report of one evidence item: a paginated A4 PDF and the
// JSON report data it shows, committed together. Each call is self-contained
// and runs on the calling thread; the report, storage and session are only read.
class NORVALIB_EXPORT LocalEvidenceReport
{
public:
    using Rows = LocalEvidenceDocument::Rows;

    struct Input
    {
        Enums::EvidenceType type = Enums::EvidenceType::Unknown;
        const FileInfo *archive = nullptr;
        bool saveInCloud = false;
        QJsonArray socialMetadata;
        std::optional<QString> comment;
        std::optional<QString> investigator;
        const EvidenceReportContext *context = nullptr;
        QStringList notes; // optional steps of the finalisation skipped, and why
    };

    // All three are borrowed; storage and session may be null.
    LocalEvidenceReport(const Report &report, const Storage *storage,
                        const SessionInfo *session);

    // True only when both files were written and committed.
    bool create(const QString &pdfPath, const QString &jsonPath, const Input &input,
                const ReportCustomization &customization) const;

    // The report data document of the input (also what the JSON file holds).
    QJsonObject data(const Input &input, PersistedEvidence *evidence) const;

    // Canonical path when the file exists, else its folder's canonical path
    // joined with the name, else the cleaned absolute path.
    static QString comparablePath(const QString &path);
    static void bindEvidenceScope(const SessionInfo *session, QSqlQuery *query);
    static void insertNonEmpty(QJsonObject *object, const QString &key, const QString &text);
    static void appendNonBlankRow(Rows *rows, const QString &label, const QString &value);
    static void appendJsonRow(Rows *rows, const QString &label, const QJsonObject &object,
                              const QString &key);
    static void appendBrowserRows(Rows *rows, const QString &urlLabel,
                                  const QJsonObject &object, const QString &suffix);
    // A known video suffix, any letter case.
    static bool isVideoFile(const QString &fileName);

private:
    bool checkPreconditions(const QString &pdfPath, const QString &jsonPath,
                            const Input &input) const;
    PersistedEvidence evidence(const Input &input) const;
    void insertSections(LocalEvidenceDocument *document, const QJsonObject &data,
                        const PersistedEvidence &evidence, const Enums::EvidenceType type) const;
    void insertSummarySections(LocalEvidenceDocument *document, const QJsonObject &data) const;
    void insertDetailsSections(LocalEvidenceDocument *document, const QJsonObject &details,
                               const PersistedEvidence &evidence) const;
    void insertDownloadSections(LocalEvidenceDocument *document, const QJsonObject &details,
                                const Enums::EvidenceType type) const;
    void insertFileDownloadSection(LocalEvidenceDocument *document,
                                   const QJsonObject &item) const;
    void insertVideoSection(LocalEvidenceDocument *document, const QJsonObject &item) const;
    void insertPackageSection(LocalEvidenceDocument *document, const QJsonObject &data) const;
    void insertSocialSections(LocalEvidenceDocument *document, const QJsonObject &data,
                              const QJsonObject &details) const;
    bool writeFiles(const QString &pdfPath, const QString &jsonPath, const QJsonObject &data,
                    const PersistedEvidence &evidence, const Enums::EvidenceType type,
                    const ReportCustomization &customization) const;

    const Report &m_report;
    const Storage *m_storage = nullptr;
    const SessionInfo *m_session = nullptr;
};
