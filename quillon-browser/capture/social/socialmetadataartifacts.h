#pragma once

#include "capture/social/socialmetadatarules.h"
#include "capture/social/socialpostcapture.h"

#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>

// What writeSocialMetadataArtifacts did for one evidence.
struct SocialMetadataArtifacts
{
    // The records written to the metadata file, the fallback records after a
    // failed write, or empty.
    QJsonArray records;
    // The written files in ascending name order; empty unless status is "saved".
    QStringList files;
    // "saved", "not_applicable", "evidence_id_invalid", "capture_scope_invalid",
    // "snapshot_scope_invalid", "snapshot_size_limit" or "artifact_save_failed".
    QString status;
};

// Stores each side's snapshot and one metadata document in the evidence
// folder's "social-metadata" folder, which appears complete or not at all and
// is never merged into an existing entry. Reports only through its result.
// Any thread; writes only below the evidence folder.
SocialMetadataArtifacts writeSocialMetadataArtifacts(
    const QString &evidenceFolder, const QString &evidenceId, const SocialMetadataRules &rules,
    const QList<SocialPostCapture::Evaluation> &evaluations);

// The identifier can name files: letters, digits, ".", "_" and "-", at most
// 128, starting with a letter or digit, without ".." and not ending with ".".
bool isSafeEvidenceId(const QString &id);
