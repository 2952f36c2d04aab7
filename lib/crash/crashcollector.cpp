/*
 * Gathers finished crash dumps and notes, copies them into a private staging folder, zips that
 * folder and deletes the originals once the ZIP is published. One Run object carries the paths,
 * the report entries and the hash of each copied file from step to step. Those hashes link the two
 * ends: staging records them, and deletion compares the originals against them again. A failure in
 * staging or assembly ends in an empty archive path, which keeps the raw files for a later run.
 * The steps that change the crash folder rely on the collector lock being held.
 */
#include "crash/crashcollector.h"

#include "crash/crasharchive.h"
#include "crash/crashfiles.h"
#include "crash/crashloggatherer.h"
#include "crash/crashtree.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>
#include <QThread>

namespace {

// The three values work together: a file is polled up to 40 times, 250 ms apart, so for about 10
// seconds, and passes once the same size is seen 3 times in a row, at best after two pauses or 500
// ms.
constexpr int stablePolls = 40;
constexpr unsigned long pollIntervalMs = 250;
constexpr int unchangedPollsNeeded = 3;
// Applies only to sessions whose record names no monitor.
constexpr qint64 unmonitoredSessionAgeSeconds = 300;

QString ownPid()
{
    return QString::number(QCoreApplication::applicationPid());
}

} // namespace

QString CrashCollector::crashArtifactBaseName(const QString &fileName)
{
    // completeBaseName() strips just the last suffix and would turn "run1.dump-failed.txt" into
    // "run1.dump-failed", which matches no session record; here it becomes "run1", the same as for
    // "run1.dmp".
    for (const QLatin1String suffix : {QLatin1String(".dump-failed.txt"), QLatin1String(".dmp")}) {
        if (fileName.endsWith(suffix))
            return fileName.chopped(suffix.size());
    }
    return QFileInfo(fileName).completeBaseName();
}

bool CrashCollector::isCollectableSession(const QString &sessionPath,
                                          const QString &currentSessionPath,
                                          bool includeCurrentSession)
{
    // For the caller's own session the flag alone decides, without looking at the process or its
    // record. An empty path means that there is no such session.
    if (!currentSessionPath.isEmpty() && CrashFiles::samePath(sessionPath, currentSessionPath))
        return includeCurrentSession;
    const QJsonObject record = CrashFiles::readJsonObjectFile(sessionPath);
    bool parsed = false;
    const quint64 pid = record.value(QStringLiteral("processId")).toString().toULongLong(&parsed);
    // A missing or malformed record reads as an empty object, so the id does not parse and the
    // session's artifacts stay in the raw folder.
    if (!parsed || !CrashFiles::hasProcessExited(pid))
        return false;
    const quint64 monitor =
        record.value(QStringLiteral("monitorProcessId")).toString().toULongLong(&parsed);
    // While the recorded monitor runs, the session is left to it, even though the crashed process
    // itself is gone.
    if (parsed)
        return CrashFiles::hasProcessExited(monitor);
    const QDateTime started = QDateTime::fromString(
        record.value(QStringLiteral("startedUtc")).toString(), Qt::ISODateWithMs);
    // Without a monitor id the age decides: a session started 300 seconds ago still waits, one
    // started 301 seconds ago is taken. A start time in the future gives a negative age and waits
    // too.
    return started.isValid()
           && started.secsTo(QDateTime::currentDateTimeUtc()) > unmonitoredSessionAgeSeconds;
}

void CrashCollector::adoptCore(const QString &rawFolder, const QString &coreFolder,
                               const QString &dumpPath)
{
    if (!CrashFiles::isSafePathUnder(rawFolder, coreFolder) || !QFileInfo(coreFolder).isDir()
        || !CrashFiles::isSafePathUnder(rawFolder, dumpPath))
        return;
    const QFileInfoList cores =
        QDir(coreFolder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    // Only the first core is moved, and an existing dump is never replaced. The link test matters
    // because exists() follows links and would miss a dangling one at the dump's path.
    if (!cores.isEmpty() && !QFileInfo::exists(dumpPath) && !CrashFiles::isLink(dumpPath)
        && !QFile::rename(cores.first().absoluteFilePath(), dumpPath))
        qWarning().noquote() << "Crash core could not be kept:" << cores.first().filePath();
    // Also reached when the rename failed; the core then still lies in the folder, which is
    // therefore not empty and stays.
    CrashTree::removeDirectoryIfEmpty(coreFolder);
}

// Cores of runs whose monitor never kept them (it did not start or died).
void CrashCollector::adoptLeftoverCores(const Run &run, const QString &currentSessionPath,
                                        bool includeCurrentSession)
{
    const QFileInfoList folders = QDir(run.rawFolder).entryInfoList(
        {QStringLiteral("*.core")}, QDir::Dirs | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo &folder : folders) {
        // The folder "run1.core" leads to the record "run1.json" and the dump "run1.dmp", the
        // names that readyArtifacts() pairs up later.
        const QString base = run.rawFolder + QLatin1Char('/') + folder.completeBaseName();
        if (isCollectableSession(base + QStringLiteral(".json"), currentSessionPath,
                                 includeCurrentSession))
            adoptCore(run.rawFolder, folder.absoluteFilePath(), base + QStringLiteral(".dmp"));
    }
}

// A file still being written is left for a later run.
bool CrashCollector::hasStableSize(const QString &path)
{
    // No file has size -1, so the first usable sighting always starts the count at 1.
    qint64 lastSize = -1;
    int unchanged = 0;
    for (int poll = 0; poll < stablePolls; ++poll) {
        const QFileInfo info(path);
        // An empty file never counts as stable: it uses up all the polls and is then refused.
        if (info.exists() && info.isFile() && !info.isSymLink() && info.size() > 0) {
            // Sizes 10, 20, 20, 20 give the counts 1, 1, 2, 3, so the fourth poll succeeds. Any
            // change of size starts the count again.
            unchanged = info.size() == lastSize ? unchanged + 1 : 1;
            lastSize = info.size();
            if (unchanged >= unchangedPollsNeeded)
                return true;
        }
        QThread::msleep(pollIntervalMs);
    }
    return false;
}

QStringList CrashCollector::readyArtifacts(const Run &run, const QString &currentSessionPath,
                                           bool includeCurrentSession)
{
    // Newest first, which is also the order of the entries in the report.
    const QFileInfoList artifacts = QDir(run.rawFolder).entryInfoList(
        {QStringLiteral("*.dmp"), QStringLiteral("*.dump-failed.txt")},
        QDir::Files | QDir::Hidden | QDir::System, QDir::Time);
    QStringList ready;
    for (const QFileInfo &artifact : artifacts) {
        const QString path = artifact.absoluteFilePath();
        const QString session = run.rawFolder + QLatin1Char('/')
                                + crashArtifactBaseName(artifact.fileName())
                                + QStringLiteral(".json");
        // The order of the tests matters: hasStableSize() blocks the thread for up to about 10
        // seconds per file, so it runs last and only for files that pass everything else.
        if (CrashFiles::isSafePathUnder(run.rawFolder, path)
            && CrashFiles::isSafePathUnder(run.rawFolder, session)
            && isCollectableSession(session, currentSessionPath, includeCurrentSession)
            && hasStableSize(path))
            ready.append(path);
    }
    return ready;
}

// Copies source into the staging folder and proves the copy by its hash.
bool CrashCollector::stageCopy(Run *run, const QString &source, const QString &folder)
{
    // The source is hashed before it is copied, so a source that changes in between makes the
    // copy's hash differ and fails the step. The test for an empty hash keeps two failed readings
    // from comparing as equal.
    const QByteArray hash = CrashFiles::fileSha256Hex(source);
    const QString copy =
        run->staging + QLatin1Char('/') + folder + QLatin1Char('/') + QFileInfo(source).fileName();
    if (hash.isEmpty() || !CrashFiles::copyFileSafely(source, copy)
        || CrashFiles::fileSha256Hex(copy) != hash)
        return false;
    // Recorded only after the proof, since deleteCollected() takes its list of files to delete
    // from this map.
    run->collected.insert(source, hash);
    return true;
}

bool CrashCollector::stageArtifact(Run *run, const QString &artifact)
{
    const QFileInfo info(artifact);
    const QString session = run->rawFolder + QLatin1Char('/')
                            + crashArtifactBaseName(info.fileName()) + QStringLiteral(".json");
    const bool sessionSafe = CrashFiles::isSafePathUnder(run->rawFolder, session);
    // A record that is unsafe or unreadable does not stop the artifact: its entry then holds just
    // the artifact fields added below.
    QJsonObject entry = sessionSafe ? CrashFiles::readJsonObjectFile(session) : QJsonObject();
    if (!stageCopy(run, artifact, QStringLiteral("dumps"))) {
        qWarning().noquote() << "Crash artifact copy failed; original retained:" << artifact;
        return false;
    }
    const QDateTime started = QDateTime::fromString(
        entry.value(QStringLiteral("startedUtc")).toString(), Qt::ISODateWithMs);
    // Keeps the earliest valid start of all staged crashes, which assemble() passes on when it
    // copies the logs. It stays invalid if no record has a usable start time.
    if (started.isValid() && (!run->earliestStart.isValid() || started < run->earliestStart))
        run->earliestStart = started;
    entry.insert(QStringLiteral("artifact"), info.fileName());
    entry.insert(QStringLiteral("artifactBytes"), QString::number(info.size()));
    entry.insert(QStringLiteral("artifactSha256"),
                 QString::fromLatin1(run->collected.value(artifact)));
    entry.insert(QStringLiteral("artifactType"),
                 info.fileName().endsWith(QLatin1String(".dmp")) ? QStringLiteral("full-memory-dump")
                                                                 : QStringLiteral("dump-failure"));
    run->crashes.append(entry);
    // A core and its crash note share one session record: it is copied once.
    if (!sessionSafe || !QFileInfo(session).isFile() || run->collected.contains(session))
        return true;
    // A failure here gives up the whole run although the artifact is already staged; the originals
    // remain, as nothing has been deleted yet.
    if (!stageCopy(run, session, QStringLiteral("sessions"))) {
        qWarning().noquote() << "Crash session copy failed; originals retained:" << session;
        return false;
    }
    return true;
}

QJsonObject CrashCollector::report(const Run &run, quint64 monitoredProcessId, quint32 exitCode,
                                   const QJsonObject &logs, const QJsonObject &fileSha256)
{
    return QJsonObject{
        {QStringLiteral("cpuArchitecture"), QSysInfo::currentCpuArchitecture()},
        {QStringLiteral("crashes"), run.crashes},
        {QStringLiteral("domainRoot"), QDir::toNativeSeparators(run.root)},
        {QStringLiteral("exitCode"),
         QStringLiteral("0x%1").arg(QString::number(exitCode, 16).toUpper(), 8, QLatin1Char('0'))},
        {QStringLiteral("fileSha256"), fileSha256},
        {QStringLiteral("generatedUtc"),
         QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
        {QStringLiteral("kernel"),
         QStringLiteral("%1 %2").arg(QSysInfo::kernelType(), QSysInfo::kernelVersion())},
        {QStringLiteral("logs"), logs},
        {QStringLiteral("monitoredProcessId"), QString::number(monitoredProcessId)},
        {QStringLiteral("operatingSystem"), QSysInfo::prettyProductName()},
        {QStringLiteral("privacyNotice"),
         QStringLiteral("This archive may contain full process memory and application logs, "
                        "including credentials, tokens, viewed content or other sensitive "
                        "data. It is saved locally and is not uploaded automatically.")},
        {QStringLiteral("qtVersion"), QString::fromLatin1(qVersion())},
        {QStringLiteral("reportFormatVersion"), 1}};
}

// Report, ZIP, verification and publication; the archive path or empty.
QString CrashCollector::assemble(Run *run, quint64 monitoredProcessId, quint32 exitCode)
{
    const QJsonObject logs =
        CrashLogGatherer::copyRecentLogs(run->root, run->staging, run->earliestStart);
    QJsonObject fileSha256;
    QJsonObject manifest;
    // The tree is hashed twice on purpose. The first pass feeds the report, which cannot contain
    // its own hash; the second includes report.json and becomes the manifest, whose keys are the
    // paths to be zipped.
    if (!CrashTree::hashDirectoryTree(run->staging, &fileSha256)
        || !CrashFiles::writeJsonFileAtomically(
            run->staging + QStringLiteral("/report.json"),
            report(*run, monitoredProcessId, exitCode, logs, fileSha256))
        || !CrashTree::hashDirectoryTree(run->staging, &manifest))
        return QString();
    const QString archive =
        CrashArchive::uniqueCrashArchivePath(run->crashFolder, QDateTime::currentDateTimeUtc());
    // A name such as "X.zip.tmp-4321" matches the pattern that removeStagingLeftovers() clears, so
    // a collector that dies here leaves nothing lasting under the final name.
    const QString temporary = archive + QStringLiteral(".tmp-") + ownPid();
    if (!CrashFiles::isSafePathUnder(run->crashFolder, temporary) || QFileInfo::exists(temporary)
        || CrashFiles::isLink(temporary))
        return QString();
    QJsonObject afterZip;
    QByteArray hash;
    // Hashing the staging folder again shows that no file was changed, added or removed while the
    // ZIP was being written. Permissions are narrowed before the rename, so the archive never
    // appears under its final name with wider ones.
    if (CrashArchive::createCrashZip(run->staging, temporary, manifest.keys())
        && CrashTree::hashDirectoryTree(run->staging, &afterZip) && afterZip == manifest
        && QFile::setPermissions(temporary, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        hash = CrashFiles::fileSha256Hex(temporary);
    // An empty hash means that one of the steps above failed, and it stops the chain before the
    // rename. QFile::rename() does not overwrite an existing file, and the second hash confirms
    // the published file is the one that was tested.
    if (hash.isEmpty() || !QFile::rename(temporary, archive)
        || CrashFiles::fileSha256Hex(archive) != hash
        || !CrashArchive::writeChecksumFile(archive, hash)) {
        qWarning().noquote() << "Crash archive verification/publication failed; "
                                "original dumps retained:"
                             << archive;
        if (CrashFiles::isSafePathUnder(run->crashFolder, temporary))
            QFile::remove(temporary);
        return QString();
    }
    return archive;
}

// Only files unchanged since they were copied leave the raw folder.
void CrashCollector::deleteCollected(const Run &run)
{
    for (auto it = run.collected.cbegin(); it != run.collected.cend(); ++it) {
        // A file that changed has another hash, and one that vanished has an empty one; neither
        // equals the recorded hash, so neither is removed.
        if (CrashFiles::isSafePathUnder(run.rawFolder, it.key())
            && CrashFiles::fileSha256Hex(it.key()) == it.value())
            QFile::remove(it.key());
    }
}

QString CrashCollector::collectCrashReports(const QString &domainRoot,
                                            quint64 monitoredProcessId, quint32 exitCode,
                                            const QString &currentSessionPath,
                                            bool includeCurrentSession, int lockTimeoutMs)
{
    Run run;
    run.root = CrashFiles::cleanAbsolute(domainRoot);
    run.crashFolder = CrashFiles::crashFolder(run.root);
    run.rawFolder = CrashFiles::rawFolder(run.root);
    const QString lockPath = run.crashFolder + QStringLiteral("/collector.lock");
    // The walk from the raw folder up to the root passes the crash folder too, so both are checked
    // for links before anything is created.
    if (!CrashFiles::isSafePathUnder(run.root, run.rawFolder)
        || !CrashFiles::makeOwnerOnlyFolder(run.rawFolder)
        || !CrashFiles::makeOwnerOnlyFolder(run.crashFolder)
        || !CrashFiles::isSafePathUnder(run.crashFolder, lockPath))
        return QString();
    QLockFile lock(lockPath);
    lock.setStaleLockTime(0); // a dead owner is taken over; no expiry by age
    // Nothing in the folders is cleaned, renamed or collected before this point, because another
    // collector may be working on the same files.
    if (!lock.tryLock(lockTimeoutMs))
        return QString();
    removeStagingLeftovers(run.crashFolder);
    renameLegacyCrashArchive(run.crashFolder);
    // Has to run before readyArtifacts(), which lists only dumps that already lie in the raw
    // folder itself.
    adoptLeftoverCores(run, currentSessionPath, includeCurrentSession);
    const QStringList ready = readyArtifacts(run, currentSessionPath, includeCurrentSession);
    run.staging = run.crashFolder + QStringLiteral("/.staging-") + ownPid();
    // An existing staging folder is refused, because stray files in it would be hashed and zipped
    // along with the new copies.
    if (ready.isEmpty() || !CrashFiles::isSafePathUnder(run.crashFolder, run.staging)
        || QFileInfo::exists(run.staging) || !CrashFiles::makeOwnerOnlyFolder(run.staging))
        return QString();
    QString archive;
    bool staged = true;
    for (const QString &artifact : ready)
        staged = staged && stageArtifact(&run, artifact);
    if (staged)
        archive = assemble(&run, monitoredProcessId, exitCode);
    // The originals go only when an archive path came back; the staging folder below goes in
    // either case.
    if (!archive.isEmpty())
        deleteCollected(run);
    CrashTree::removeTreeSafely(run.crashFolder, run.staging);
    if (!archive.isEmpty())
        CrashTree::removeDirectoryIfEmpty(run.rawFolder);
    return archive;
}

void CrashCollector::removeStagingLeftovers(const QString &crashFolder)
{
    const QDir folder(crashFolder);
    // Hidden is needed because the names start with a dot and would otherwise not be listed.
    for (const QFileInfo &staging : folder.entryInfoList({QStringLiteral(".staging-*")},
                                                         QDir::Dirs | QDir::Hidden))
        CrashTree::removeTreeSafely(crashFolder, staging.absoluteFilePath());
    for (const QFileInfo &partial : folder.entryInfoList({QStringLiteral("*.zip.tmp-*")},
                                                         QDir::Files | QDir::Hidden)) {
        if (CrashFiles::isSafePathUnder(crashFolder, partial.absoluteFilePath()))
            QFile::remove(partial.absoluteFilePath());
    }
}

void CrashCollector::renameLegacyCrashArchive(const QString &crashFolder)
{
    const QString legacy = crashFolder + QStringLiteral("/data.zip");
    const QFileInfo info(legacy);
    if (!info.isFile() || !CrashFiles::isSafePathUnder(crashFolder, legacy))
        return;
    // The old archive is named after the time it was last modified, so that it sorts among the
    // others by its age; the current time is used only if that is unknown.
    const QDateTime modified = info.lastModified().toUTC();
    QFile::rename(legacy, CrashArchive::uniqueCrashArchivePath(
                              crashFolder, modified.isValid() ? modified
                                                              : QDateTime::currentDateTimeUtc()));
}
