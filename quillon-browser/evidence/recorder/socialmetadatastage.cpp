#include "socialmetadatastage.h"

#include "evidence/recorder/finalizationrun.h"

#include "capture/social/socialmetadataartifacts.h"

#include "session/storage.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonObject>
#include <QStringList>

namespace {

const QStringList KnownStatuses = {QStringLiteral("matched"), QStringLiteral("not_found"),
                                   QStringLiteral("partial"), QStringLiteral("conflict"),
                                   QStringLiteral("unsupported")};
// Diagnostics that mean the page or its scripts were not understood.
const QStringList WarningDiagnostics = {
    QStringLiteral("segment_malformed"), QStringLiteral("script_framing_unsupported"),
    QStringLiteral("script_shape"), QStringLiteral("script_source_shape")};

int foundFieldCount(const QJsonObject &fields)
{
    int found = 0;
    for (const QJsonValue &field : fields) {
        if (field.toObject().value(QLatin1String("status")).toString()
            == QLatin1String("found"))
            ++found;
    }
    return found;
}

bool needsAttention(const QJsonObject &record)
{
    if (!KnownStatuses.contains(record.value(QLatin1String("status")).toString()))
        return true;
    const QJsonArray diagnostics = record.value(QLatin1String("diagnostics")).toArray();
    for (const QJsonValue &diagnostic : diagnostics) {
        if (WarningDiagnostics.contains(
                diagnostic.toObject().value(QLatin1String("code")).toString()))
            return true;
    }
    return false;
}

void logRecord(const QJsonObject &record)
{
    const QString line =
        QStringLiteral("Social metadata: platform=%1 status=%2 rules=%3 foundFields=%4")
            .arg(record.value(QLatin1String("platform")).toString(),
                 record.value(QLatin1String("status")).toString(),
                 record.value(QLatin1String("ruleVersion")).toString())
            .arg(foundFieldCount(record.value(QLatin1String("fields")).toObject()));
    if (needsAttention(record))
        qWarning().noquote() << line;
    else
        qInfo().noquote() << line;
}

} // namespace

bool saveSocialMetadata(FinalizationRun &run)
{
    const QSharedPointer<const EvidenceBaseline> &baseline = run.context().baseline;
    if (!baseline || baseline->socialRecords.isEmpty())
        return true;
    const SocialMetadataArtifacts artifacts =
        writeSocialMetadataArtifacts(run.storage()->EvidenceDirectory(), run.context().evidenceId,
                                     baseline->socialRules, baseline->socialRecords);
    if (artifacts.status != QLatin1String("saved"))
        qWarning().noquote() << "Social metadata:" << artifacts.status;
    for (const QJsonValue &record : artifacts.records)
        logRecord(record.toObject());
    run.socialRecords = artifacts.records;
    for (const QString &path : artifacts.files) {
        if (!run.recordEvidenceFile(
                path, Enums::EvidenceType::Summary,
                QCoreApplication::translate("AcquisitionEvidence", "Social post metadata saved"),
                QStringLiteral("social post metadata"), nullptr, Enums::EvidenceType::Summary))
            return false;
    }
    return true;
}
