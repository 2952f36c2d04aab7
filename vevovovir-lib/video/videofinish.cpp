/*
 * Finishes a yt-dlp download: waits for the main process, runs the optional metadata stages in the
 * time that is left, and saves the dump, the direct media URL and a status record in the download
 * folder. ytdFinish drives finishStages and then disposes the process, also after a cancellation.
 * The later steps depend on their order: stdoutLog carries the dump to writeDumpJsonArtifact,
 * which sets dumpArtifactPath, which writeStatusRecord checks on disk. The naming methods at the
 * end pick stamps, templates and paths that fit the entries already in the folder.
 */
#include "video/video.h"

#include "video/videolog.h"

#include "video/diagnosticsredaction.h"
#include "video/downloadprocesstree.h"

#include "foundation/checkedsavefile.h"
#include "foundation/systemvars.h"
#include "foundation/toolprocess.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Counted in bytes from the end of stderr, so the last messages are the ones kept.
constexpr qsizetype DiagnosticsLimit = 65536;
const QString StatusSuffix = QStringLiteral(".yt-dlp-status.json");
const QString DumpSuffix = QStringLiteral(".yt-dlp-dump.json");
const QString InfoSuffix = QStringLiteral(".info.json");

// Indented JSON (keys in ascending order, as QJsonObject keeps them), replacing
// the file atomically; the file error text on failure.
QString saveJson(const QString &path, const QJsonDocument &document)
{
    QString error;
    // An empty result means success to the callers, so a failure without a text of its own needs a
    // fallback.
    if (!CheckedSaveFile::replace(path, document.toJson(QJsonDocument::Indented), &error))
        return error.isEmpty() ? QStringLiteral("write failed") : error;
    return QString();
}

// Whether an entry of the folder (hidden and system ones too) begins with the prefix.
bool folderHasEntryStartingWith(const QString &folder, const QString &prefix)
{
    const QDir::Filters filters =
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    const QStringList entries = QDir(folder).entryList(filters);
    return std::any_of(entries.cbegin(), entries.cend(),
                       [&prefix](const QString &entry) { return entry.startsWith(prefix); });
}

// What is left of the bound (-1 without one).
int remainingMs(const QElapsedTimer &clock, int limitMs)
{
    // Clamped at 0, since a negative result would read as no bound: with a limit of 1000 and 1200
    // ms elapsed this gives 0, not -200.
    return limitMs < 0 ? -1 : static_cast<int>(std::max<qint64>(0, limitMs - clock.elapsed()));
}

// The optional stages share what is left of the bound.
int optionalStageLimit(int remaining)
{
    // One share for each flag in OptionalStageFlags: 20000 ms left give each stage 4000 ms, or
    // OptionalStageTimeoutMs if that is lower. Integer division turns less than 5 ms into 0, which
    // finishStages takes as no time for these stages.
    constexpr int stages = 5;
    return remaining < 0 ? Video::OptionalStageTimeoutMs
                         : std::min(Video::OptionalStageTimeoutMs, remaining / stages);
}

} // namespace

// Does nothing on a second call, because disposeDownload clears the pointer. A process that was
// set up but not started skips the stages and is only disposed.
void Video::ytdFinish()
{
    if (!downloadProcess)
        return;
    if (downloadStarted)
        finishStages(finishTimeout());
    disposeDownload();
}

// timeoutMs is counted on one clock for the main stage and the optional ones; negative means no
// bound. On cancellation it returns before the files below are written and leaves the disposal to
// ytdFinish.
void Video::finishStages(int timeoutMs)
{
    const std::atomic<bool> *cancel = downloadCancellation.get();
    QElapsedTimer clock;
    clock.start();
    QJsonObject record =
        runYtDlpStage(downloadProcess, QStringLiteral("video"), timeoutMs, cancel, processTree);
    if (cancel && cancel->load())
        return;
    parseOutput();
    {
        // stderrLog is passed by reference, so the lock has to cover the whole call.
        QMutexLocker locker(&bufferMutex);
        attachStageDiagnostics(record, stderrLog);
    }
    OptionalStages stages;
    // If the main stage used up the bound, this is 0: the optional stages are skipped, their
    // records stay empty and the status lists only the main attempt.
    const int stageLimit = optionalStageLimit(remainingMs(clock, timeoutMs));
    if (stageLimit > 0) {
        stages = runOptionalStages(downloadProcess->program(), downloadProcess->arguments(),
                                   downloadProcess->processEnvironment(), stageLimit, cancel);
    }
    if (cancel && cancel->load())
        return;
    // The limit can end the main stage, leave nothing for the optional ones or run out during
    // them. This is only logged; what was gathered is still saved.
    if (record.value(QStringLiteral("Timed out")).toBool() || stageLimit == 0
        || remainingMs(clock, timeoutMs) == 0)
        qCWarning(lcVideo) << "yt-dlp download finish reached its time limit; limitMs="
                           << timeoutMs;
    {
        QMutexLocker locker(&bufferMutex);
        // Replaces the previous content with the output of the --dump-json stage, which
        // writeDumpJsonArtifact reads from here.
        stdoutLog = stages.dump;
    }
    redactInfoFiles();
    writeDumpJsonArtifact();
    saveDirectMediaUrl(parseJsonLines(stages.dump));
    // Comes last, because it looks for the dump file that writeDumpJsonArtifact leaves on disk.
    writeStatusRecord(record, stages.records);
}

// Only the first object's top-level "url" counts. A missing or non-string value becomes an empty
// string, and url.txt is then not touched.
void Video::saveDirectMediaUrl(const QList<QJsonObject> &dump)
{
    const QString mediaUrl =
        dump.isEmpty() ? QString() : dump.first().value(QStringLiteral("url")).toString();
    if (mediaUrl.isEmpty())
        return;
    QString error;
    if (!CheckedSaveFile::replace(QDir(downloadDirectory).filePath(QStringLiteral("url.txt")),
                                  mediaUrl.toUtf8(), &error))
        qCWarning(lcVideo).noquote()
            << "Could not save direct media URL; retaining source URL" << error;
}

void Video::writeStatusRecord(const QJsonObject &mainRecord, const QList<QJsonObject> &optional)
{
    // dumpArtifactPath is set even when the save fails, so the path alone proves nothing: the file
    // must exist and hold at least one byte.
    const QFileInfo artifact(dumpArtifactPath);
    const bool artifactSaved =
        !dumpArtifactPath.isEmpty() && artifact.isFile() && artifact.size() > 0;
    QJsonArray attempts{mainRecord};
    // Iterates by copy, so that the warning can be added without changing the caller's records.
    for (QJsonObject record : optional) {
        if (record.value(QStringLiteral("Stage")).toString() == QStringLiteral("--dump-json")
            && !artifactSaved) {
            record.insert(QStringLiteral("Artifact warning"),
                          QStringLiteral("No valid metadata dump was saved"));
        }
        attempts.append(record);
    }
    const QStringList arguments = downloadProcess->arguments();
    const QJsonObject status{
        {QStringLiteral("Generator"), QStringLiteral("Sablonet")},
        {QStringLiteral("Source URL"), arguments.isEmpty() ? QString() : arguments.last()},
        {QStringLiteral("Attempts"), attempts}};
    // For a name from reserveEvidenceName this is the file that holds its "{}" placeholder, which
    // the save replaces.
    const QString path = QDir(downloadDirectory).filePath(outputBaseName + StatusSuffix);
    const QString error = saveJson(path, QJsonDocument(status));
    if (!error.isEmpty())
        qCWarning(lcVideo).noquote() << "Could not save yt-dlp collection status" << path << error;
}

// Needs a non-null downloadProcess, which ytdFinish has checked.
void Video::disposeDownload()
{
    if (!cookieFilePath.isEmpty())
        QFile::remove(cookieFilePath);
    QProcess *process = nullptr;
    {
        // Detached under the lock and deleted after it, so that code taking processMutex finds
        // either a usable process or null.
        QMutexLocker locker(&processMutex);
        process = downloadProcess;
        downloadProcess = nullptr;
    }
    // The tree is a child of the process and ends with it.
    if (downloadCancellation)
        delete process;
    else
        process->deleteLater();
    // The tree goes with the process, at once or when deleteLater takes effect, so this pointer
    // must not outlive it.
    processTree = nullptr;
    downloadStarted = false;
}

// Writes the JSON objects found in stdoutLog as one file, with cookie values redacted. Without a
// valid object no file is written and dumpArtifactPath keeps its value.
void Video::writeDumpJsonArtifact()
{
    QByteArray dump;
    {
        QMutexLocker locker(&bufferMutex);
        dump = stdoutLog;
    }
    const QList<QJsonObject> objects = parseJsonLines(dump);
    if (objects.isEmpty()) {
        qCWarning(lcVideo) << "yt-dlp --dump-json did not produce valid JSON";
        return;
    }
    // The Sablonet application type settles the naming by itself; otherwise the property on the
    // process decides, and no process means no.
    bool evidenceNames = SystemVars::GetInstance()->appType == Enums::AppTypes::Sablonet;
    if (!evidenceNames) {
        QMutexLocker locker(&processMutex);
        evidenceNames = downloadProcess && downloadProcess->property("evidenceNames").toBool();
    }
    QJsonArray all;
    for (const QJsonObject &object : objects)
        all.append(redactCookieValues(object));
    // One object becomes the root of the file, several become an array, so a reader of the file
    // must accept both shapes.
    const QJsonDocument document =
        all.size() == 1 ? QJsonDocument(all.first().toObject()) : QJsonDocument(all);
    // Set before the save, so that writeStatusRecord can check the same path whatever the outcome.
    dumpArtifactPath = dumpArtifactFilePath(downloadDirectory, outputBaseName, evidenceNames);
    const QString error = saveJson(dumpArtifactPath, document);
    if (!error.isEmpty())
        qCWarning(lcVideo).noquote()
            << "Failed to save yt-dlp --dump-json artifact" << dumpArtifactPath << error;
}

// Empty stderr adds neither key to the record.
void Video::attachStageDiagnostics(QJsonObject &record, const QByteArray &stderrBytes)
{
    if (stderrBytes.isEmpty())
        return;
    // Of 70000 bytes the first 4464 are dropped and the truncated flag is true. The cut may fall
    // inside a UTF-8 character, which then decodes to replacement characters.
    record.insert(QStringLiteral("Diagnostics"),
                  QString::fromUtf8(stderrBytes.right(DiagnosticsLimit)));
    record.insert(QStringLiteral("Diagnostics truncated"), stderrBytes.size() > DiagnosticsLimit);
    qCWarning(lcVideo).noquote() << "yt-dlp stage"
                                 << record.value(QStringLiteral("Stage")).toString()
                                 << redactDiagnostics(QString::fromUtf8(stderrBytes));
}

// Returns a millisecond stamp that no entry of the folder begins with and that this process has
// not returned before.
QString Video::uniqueUtcStamp(const QString &folder)
{
    static QMutex lock;
    static qint64 last = 0;
    QMutexLocker locker(&lock);
    // Moves past the last stamp even if two calls share a millisecond or the clock steps back:
    // with last at 1000 and the clock at 1000 the search starts at 1001.
    qint64 candidate = std::max(QDateTime::currentMSecsSinceEpoch(), last + 1);
    for (;; ++candidate) {
        const QString stamp = QDateTime::fromMSecsSinceEpoch(candidate, Qt::UTC)
                                  .toString(QStringLiteral("yyyyMMdd-HHmmsszzz'UTC'"));
        if (!folderHasEntryStartingWith(folder, stamp)) {
            last = candidate;
            return stamp;
        }
    }
}

// yt-dlp fills in the %(...)s fields. Base name "clip" gives "clip.%(ext)s" when plain and
// "%(title)s-clip.%(ext)s" otherwise; the second form matches the "*-" pattern in
// dumpArtifactFilePath.
QString Video::videoOutputTemplate(const QString &folder, const QString &baseName, bool plainBase)
{
    const QString name = plainBase
        ? baseName + QStringLiteral(".%(ext)s")
        : QStringLiteral("%(title)s-") + baseName + QStringLiteral(".%(ext)s");
    return QDir(folder).filePath(name);
}

// Claims a name by creating its status file and returns it, or an empty string when the name is
// malformed, taken or cannot be claimed. The file stays behind, so a later call with the same name
// is refused.
QString Video::reserveEvidenceName(const QString &folder, const QString &name)
{
    // Matches the whole name: 1 to 96 characters, the first a letter or digit. Without dots,
    // separators or wildcards the name cannot lead out of the folder.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9][A-Za-z0-9_-]{0,95}")));
    if (!pattern.match(name).hasMatch())
        return QString();
    static QMutex lock;
    QMutexLocker locker(&lock);
    // The prefix test is wider than equality: an existing "clip-2.mp4" also blocks "clip".
    if (!QFileInfo(folder).isDir() || folderHasEntryStartingWith(folder, name))
        return QString();
    QFile file(QDir(folder).filePath(name + StatusSuffix));
    // NewOnly fails if the file exists, which settles a race with another process that the mutex
    // cannot reach.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return QString();
    // The placeholder is valid JSON from the start. If it cannot be written in full, the file is
    // removed so that the name is free again.
    if (file.write("{}", 2) != 2 || !file.flush()) {
        file.remove();
        return QString();
    }
    return name;
}

// Without evidence names the dump takes the stem of the info file, so both share a name:
// "Talk-clip.info.json" leads to "Talk-clip.yt-dlp-dump.json".
QString Video::dumpArtifactFilePath(const QString &folder, const QString &baseName,
                                    bool evidenceNames)
{
    const QDir dir(folder);
    if (evidenceNames)
        return dir.filePath(baseName + DumpSuffix);
    // Sorted by name, so that several matches give the same choice each time.
    const QStringList infoFiles = dir.entryList({QStringLiteral("*-") + baseName + InfoSuffix},
                                                QDir::Files | QDir::Readable, QDir::Name);
    if (!infoFiles.isEmpty()) {
        QString name = infoFiles.first();
        name.chop(InfoSuffix.size());
        return dir.filePath(name + DumpSuffix);
    }
    // With no info file there is no title to borrow, so a fixed prefix stands in for it.
    return dir.filePath(QStringLiteral("video-") + baseName + DumpSuffix);
}
