#include "socialmetadataartifacts.h"

#include "foundation/noreplacerename.h"
#include "rulepackage/packagefiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

namespace {

const QLatin1String FolderName("social-metadata");
const QLatin1String SavedStatus("saved");
const QLatin1String SaveFailedStatus("artifact_save_failed");

// Files by name: a QMap keeps them in the ascending order they are written and listed in.
using QueuedFiles = QMap<QString, QByteArray>;

struct Plan
{
    QueuedFiles files;
    QJsonArray records;
    QString status;
};

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QString sideOf(const SocialPostCapture::Evaluation &evaluation)
{
    return evaluation.metadata.value(QLatin1String("side")).toString();
}

QString snapshotFileName(const QString &evidenceId, const QString &side)
{
    return evidenceId + QLatin1String("-social-media-") + side + QLatin1String("-snapshot.json");
}

QString metadataFileName(const QString &evidenceId)
{
    return evidenceId + QLatin1String("-social-media-metadata.json");
}

QString relativePath(const QString &name)
{
    return FolderName + QLatin1Char('/') + name;
}

// At most one evaluation per side, each side left or right, each snapshot storable.
bool inScope(const QList<SocialPostCapture::Evaluation> &evaluations)
{
    if (evaluations.size() > 2)
        return false;
    QStringList seen;
    for (const SocialPostCapture::Evaluation &evaluation : evaluations) {
        const QString side = sideOf(evaluation);
        if ((side != QLatin1String("left") && side != QLatin1String("right"))
            || seen.contains(side)
            || compact(evaluation.snapshot).size() > SocialPostCapture::MaximumSnapshotBytes)
            return false;
        seen.append(side);
    }
    return true;
}

// Queues every document and builds the records that reference them.
Plan plan(const QString &evidenceId, const QList<SocialPostCapture::Evaluation> &evaluations)
{
    const QString metadataName = metadataFileName(evidenceId);
    Plan result;
    for (const SocialPostCapture::Evaluation &evaluation : evaluations) {
        const QString name = snapshotFileName(evidenceId, sideOf(evaluation));
        const QString named =
            evaluation.snapshot.value(QLatin1String("snapshotFile")).toString();
        if (!named.isEmpty() && named != relativePath(name))
            return {{}, {}, QStringLiteral("snapshot_scope_invalid")};
        QJsonObject snapshot = evaluation.snapshot;
        snapshot.insert(QLatin1String("snapshotFile"), relativePath(name));
        const QByteArray bytes = compact(snapshot);
        if (bytes.size() > SocialPostCapture::MaximumSnapshotBytes)
            return {{}, {}, QStringLiteral("snapshot_size_limit")};
        result.files.insert(name, bytes);
        QJsonObject record = evaluation.metadata;
        record.insert(QLatin1String("artifacts"),
                      QJsonObject{{QLatin1String("snapshot"), relativePath(name)},
                                  {QLatin1String("metadata"), relativePath(metadataName)}});
        record.insert(QLatin1String("side"), sideOf(evaluation));
        result.records.append(record);
    }
    result.files.insert(metadataName,
                        compact(QJsonObject{{QLatin1String("records"), result.records},
                                            {QLatin1String("schemaVersion"), 1}}));
    result.status = SavedStatus;
    return result;
}

// A dangling link is an entry as well.
bool entryExists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Writes the files into a private temporary folder and moves it under the
// final name; on any failure the temporary folder goes with everything in it.
bool store(const QString &evidenceFolder, const QueuedFiles &files)
{
    const QDir folder(evidenceFolder);
    QTemporaryDir temporary(folder.filePath(QStringLiteral(".social-metadata-XXXXXX")));
    const QString target = folder.filePath(FolderName);
    if (!temporary.isValid() || entryExists(target))
        return false;
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        if (!writeFileAtomically(temporary.filePath(it.key()), it.value()))
            return false;
    }
    if (!renameWithoutReplacing(temporary.path(), target, nullptr))
        return false;
    temporary.setAutoRemove(false);
    return true;
}

QJsonArray fallbackRecords(const SocialMetadataRules &rules,
                           const QList<SocialPostCapture::Evaluation> &evaluations)
{
    const QString ruleVersion = rules.rules.value(QLatin1String("version")).toString();
    QJsonArray records;
    for (const SocialPostCapture::Evaluation &evaluation : evaluations) {
        const QUrl url(evaluation.snapshot.value(QLatin1String("url")).toString());
        QJsonObject record =
            SocialPostCapture::unavailableMetadata(url, SaveFailedStatus, ruleVersion);
        record.insert(QLatin1String("side"), sideOf(evaluation));
        records.append(record);
    }
    return records;
}

QStringList writtenPaths(const QString &evidenceFolder, const QueuedFiles &files)
{
    const QDir folder(evidenceFolder);
    QStringList paths;
    for (const QString &name : files.keys())
        paths.append(QDir::cleanPath(folder.absoluteFilePath(relativePath(name))));
    return paths;
}

} // namespace

SocialMetadataArtifacts writeSocialMetadataArtifacts(
    const QString &evidenceFolder, const QString &evidenceId, const SocialMetadataRules &rules,
    const QList<SocialPostCapture::Evaluation> &evaluations)
{
    if (evaluations.isEmpty())
        return {{}, {}, QStringLiteral("not_applicable")};
    if (!isSafeEvidenceId(evidenceId))
        return {{}, {}, QStringLiteral("evidence_id_invalid")};
    if (!inScope(evaluations))
        return {{}, {}, QStringLiteral("capture_scope_invalid")};
    const Plan queued = plan(evidenceId, evaluations);
    if (queued.status != SavedStatus)
        return {{}, {}, queued.status};
    if (!store(evidenceFolder, queued.files))
        return {fallbackRecords(rules, evaluations), {}, SaveFailedStatus};
    return {queued.records, writtenPaths(evidenceFolder, queued.files), SavedStatus};
}

bool isSafeEvidenceId(const QString &id)
{
    // Compiled once, before any caller can share it.
    static const QRegularExpression pattern = [] {
        QRegularExpression expression(
            QStringLiteral("\\A[A-Za-z0-9][A-Za-z0-9._-]{0,127}\\z"));
        expression.optimize();
        return expression;
    }();
    return pattern.match(id).hasMatch() && !id.contains(QLatin1String(".."))
        && !id.endsWith(QLatin1Char('.'));
}
