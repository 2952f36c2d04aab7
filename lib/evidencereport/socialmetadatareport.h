#pragma once

#include "norvalib_global.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

// Social post and profile metadata as report rows, in two stages: documents are
// first reduced to a bounded report form (what the JSON report stores), then
// one report form becomes its (label, value) rows. Labels are fixed English
// texts, shared with the browser's social information dialog, and not translated.
// Static members only; free of side effects and safe on any thread.
class NORVALIB_EXPORT SocialMetadataReport
{
public:
    using Rows = QList<QPair<QString, QString>>;

    SocialMetadataReport() = delete;

    static constexpr int MaxDocuments = 2;
    static constexpr int MaxCollectionItems = 64;
    static constexpr int MaxDiagnostics = 16;

    // The report forms of the first two documents; later ones are ignored.
    static QJsonArray compactSocialMetadata(const QJsonArray &documents);
    static Rows buildSocialMetadataRows(const QJsonObject &reportForm);
    // Display text of a field entry in report form; empty when it shows nothing.
    static QString fieldReportText(const QJsonObject &field);

private:
    // A relative path that cannot leave the evidence folder nor name a drive.
    static bool isSafeArtifactPath(const QString &path);
    static QJsonObject compactDocument(const QJsonObject &document);
    static QJsonObject compactTarget(const QJsonObject &target);
    static QJsonObject compactFields(const QJsonObject &fields, const bool profile);
    static void addCollection(const QJsonObject &document, const bool profile,
                              QJsonObject *form);
    static QJsonObject compactArtifacts(const QJsonValue &artifacts);
    static void addDiagnostics(const QJsonObject &document, const QString &key,
                               QJsonObject *form);
    static void appendFieldRows(const QJsonObject &fields, Rows *rows);
    static QString publicationRawText(const QJsonObject &entry);
    static void appendCollectionRows(const QJsonObject &form, const bool profile, Rows *rows);
    static QString candidatesText(const QJsonObject &field);
};
