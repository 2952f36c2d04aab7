/*
 * Turns a capture ticket into the final pair of snapshot and metadata record. The evaluation
 * blocks on the ticket, then runs the rule engine on the snapshot or, when the capture or the
 * rules failed, builds a record from the URL alone with its fields set to not_found. A size check
 * on the serialised snapshot comes last and can replace both halves of the pair.
 */
#include "capture/social/socialpostcapture.h"

#include "socialmetadata/socialpostmetadata.h"

#include <QJsonDocument>
#include <QStringList>

namespace {

const QString Valid = QStringLiteral("valid");
const QString Captured = QStringLiteral("captured");
const QString SnapshotFileKey = QStringLiteral("snapshotFile");

QByteArray compactJson(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// An existing entry is removed even when the name is empty, so the member holds the caller's file
// name or is absent, whatever the snapshot brought along.
void setSnapshotFile(QJsonObject &snapshot, const QString &snapshotFile)
{
    snapshot.remove(SnapshotFileKey);
    if (!snapshotFile.isEmpty())
        snapshot.insert(SnapshotFileKey, snapshotFile);
}

// A capture that hit a limit gives a record that says its sources are incomplete.
void markPartial(QJsonObject &record, const QJsonObject &snapshot)
{
    const QJsonArray diagnostics = snapshot.value(QLatin1String("captureDiagnostics")).toArray();
    if (diagnostics.isEmpty())
        return;
    record.insert(QStringLiteral("captureDiagnostics"), diagnostics);
    record.insert(QStringLiteral("sourceStatus"), QStringLiteral("partial"));
    // Only these two verdicts become partial; another status stays as the rule engine gave it. A
    // not_found next to a script_size_limit diagnostic, for example, becomes partial, since the
    // dropped script was not searched.
    const QString status = record.value(QLatin1String("status")).toString();
    if (status == QLatin1String("matched") || status == QLatin1String("not_found"))
        record.insert(QStringLiteral("status"), QStringLiteral("partial"));
}

// A URL that is not a profile gets the post's field names, even when it is not recognised as a
// post either.
QStringList unavailableFieldNames(bool profile)
{
    if (profile)
        return {"profileId", "username", "displayName", "profileUrl"};
    return {"postId",   "postShortcode", "authorId",   "authorSecondaryId",
            "username", "displayName",   "profileUrl", "publishedAt"};
}

// Describes what the URL points to without help from the page. A classification other than direct
// or profile gives an empty object.
QJsonObject unavailableTarget(const QJsonObject &classification)
{
    const QString status = classification.value(QLatin1String("status")).toString();
    const bool profile = status == QLatin1String("profile");
    if (!profile && status != QLatin1String("direct"))
        return QJsonObject();
    QStringList keys{"url", "id", "shortcode", "type"};
    if (profile)
        keys.append(QStringLiteral("username"));
    QJsonObject target;
    // Keys that the classification lacks are left out rather than written as null.
    for (const QString &key : qAsConst(keys)) {
        if (classification.contains(key))
            target.insert(key, classification.value(key));
    }
    const QJsonObject provenance{{"kind", "url"},
                                 {"snapshotProperty", "url"},
                                 {"url", classification.value(QLatin1String("url")).toString()}};
    target.insert(QStringLiteral("provenance"), QJsonArray{provenance});
    return target;
}

} // namespace

// The status is written twice, as the record's status and as the code of its single diagnostic.
// The observation time stays empty.
QJsonObject SocialPostCapture::unavailableMetadata(const QUrl &url, const QString &status,
                                                   const QString &ruleVersion)
{
    const QJsonObject classification =
        SocialPostMetadata::classifyUrl(url.toString(QUrl::FullyEncoded));
    const bool profile = classification.value(QLatin1String("status")) == QLatin1String("profile");
    QJsonObject fields;
    for (const QString &name : unavailableFieldNames(profile))
        fields.insert(name, QJsonObject{{"status", "not_found"},
                                        {"value", QString()},
                                        {"provenance", QJsonArray()}});
    return QJsonObject{
        {"schemaVersion", 1},
        {"platform", classification.value(QLatin1String("platform")).toString()},
        {"documentUrl", classification.value(QLatin1String("url")).toString()},
        {"target", unavailableTarget(classification)},
        {"ruleVersion", ruleVersion},
        {"observedAtUtc", QString()},
        {"status", status},
        {"sourceStatus", "unavailable"},
        {"fields", fields},
        {"diagnostics", QJsonArray{QJsonObject{{"code", status}}}}};
}

// Blocks the calling thread until the ticket is finished or its deadline passes. The reader is
// called only when both the capture and the rules are good; if it is empty, the page's own scripts
// go to the rule engine without any selection.
SocialPostCapture::Evaluation SocialPostCapture::evaluate(const SocialMetadataRules &rules,
                                                          const SideTicket &sideTicket,
                                                          const SocialMetadataReader &reader,
                                                          const QString &snapshotFile)
{
    const Outcome outcome = sideTicket.ticket->wait();
    const QUrl url = sideTicket.ticket->url();
    QJsonObject snapshot =
        outcome.snapshot.isEmpty() ? statusSnapshot(url, outcome.status) : outcome.snapshot;
    setSnapshotFile(snapshot, snapshotFile);
    const QString ruleVersion = rules.rules.value(QLatin1String("version")).toString();
    QJsonObject record;
    QByteArray snapshotJson;
    if (outcome.status != Captured || rules.status != Valid) {
        // Rules never loaded count as unavailable rules, not as a record without status.
        const QString rulesStatus =
            rules.status.isEmpty() ? QStringLiteral("rules_unavailable") : rules.status;
        // When both failed, the rules' status wins: after a timeout with unloaded rules the record
        // says rules_unavailable, while the snapshot remains the one of the timeout.
        record = unavailableMetadata(url, rules.status != Valid ? rulesStatus : outcome.status,
                                     ruleVersion);
        snapshotJson = compactJson(snapshot);
    } else {
        // The selection has to come before the serialisation: the engine reads the bytes, and
        // markPartial reads the diagnostics that the selection may have added to the snapshot.
        if (reader)
            selectSources(snapshot, reader(url));
        snapshotJson = compactJson(snapshot);
        record = SocialPostMetadata::extractSnapshot(rules.rules, snapshotJson);
        markPartial(record, snapshot);
    }
    // Measured after every change to the snapshot, the file name included. A record already
    // extracted from an oversized snapshot is discarded with it.
    if (snapshotJson.size() > MaximumSnapshotBytes) {
        const QString status = QStringLiteral("snapshot_size_limit");
        snapshot = statusSnapshot(url, status);
        // The replacement is a new object, so the file name has to be set again.
        setSnapshotFile(snapshot, snapshotFile);
        record = unavailableMetadata(url, status, ruleVersion);
    }
    // Inserted last, because the record may just have been replaced.
    record.insert(QStringLiteral("side"), sideTicket.side);
    return Evaluation{snapshot, record};
}
