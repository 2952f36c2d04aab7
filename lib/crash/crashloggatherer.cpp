/*
 * Builds one list of candidate log files, the root's own "log" folder first and then the
 * workspaces' merged by age, and copies from it into staging until a time window and two limits
 * are used up. Link checks happen twice: on folders before they are listed and on each file before
 * it is copied. Because the limits are spent in list order, the order of the list decides which
 * logs survive.
 */
#include "crash/crashloggatherer.h"

#include "crash/crashfiles.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

constexpr qint64 crashLeadSeconds = 300;

// Links to folders are listed too, so a caller has to pass each result through
// CrashFiles::isSafePathUnder before reading below it.
QStringList subfolders(const QString &folder)
{
    QStringList paths;
    for (const QFileInfo &entry :
         QDir(folder).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
        paths.append(entry.absoluteFilePath());
    return paths;
}

QDateTime modifiedUtc(const QString &path)
{
    return QFileInfo(path).fileTime(QFileDevice::FileModificationTime).toUTC();
}

} // namespace

// QDir::System also lets in sockets, pipes and broken links; copyRecentLogs drops those with its
// isFile() test.
void CrashLogGatherer::appendFilesNewestFirst(const QString &folder, QStringList *files)
{
    for (const QFileInfo &entry :
         QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Time))
        files->append(entry.absoluteFilePath());
}

void CrashLogGatherer::appendLogFolder(const QString &root, const QString &folder,
                                       QStringList *files)
{
    const QString log = folder + QStringLiteral("/log");
    if (CrashFiles::isSafePathUnder(root, log))
        appendFilesNewestFirst(log, files);
}

QStringList CrashLogGatherer::mainLogFiles(const QString &root)
{
    QStringList files;
    appendLogFolder(root, CrashFiles::cleanAbsolute(root), &files);
    return files;
}

QStringList CrashLogGatherer::workspaceLogFiles(const QString &root)
{
    const QString clean = CrashFiles::cleanAbsolute(root);
    QStringList files;
    const QString workspaces = clean + QStringLiteral("/w");
    if (CrashFiles::isSafePathUnder(clean, workspaces)) {
        for (const QString &workspace : subfolders(workspaces))
            appendLogFolder(clean, workspace, &files);
    }
    const QString shared = clean + QStringLiteral("/s");
    if (CrashFiles::isSafePathUnder(clean, shared)) {
        // A group is listed directly, so it needs its own check here. The workspace folders need
        // none, as appendLogFolder checks the whole path down to "log".
        for (const QString &group : subfolders(shared)) {
            if (!CrashFiles::isSafePathUnder(clean, group))
                continue;
            for (const QString &workspace : subfolders(group))
                appendLogFolder(clean, workspace, &files);
        }
    }
    // Each folder arrives sorted by itself; this merges them into one newest-first list. Files
    // with equal times keep their folder order.
    std::stable_sort(files.begin(), files.end(), [](const QString &a, const QString &b) {
        return modifiedUtc(a) > modifiedUtc(b);
    });
    return files;
}

QJsonObject CrashLogGatherer::copyRecentLogs(const QString &root, const QString &staging,
                                             const QDateTime &earliestCrashStart)
{
    const QString clean = CrashFiles::cleanAbsolute(root);
    const QDateTime from = earliestCrashStart.isValid()
                               ? earliestCrashStart.toUTC().addSecs(-crashLeadSeconds)
                               : QDateTime::currentDateTimeUtc().addDays(-1);
    const QStringList mainLogs = mainLogFiles(clean);
    const QStringList candidates = mainLogs + workspaceLogFiles(clean);
    int copied = 0, skipped = 0, mainCopied = 0, workspaceCopied = 0;
    qint64 bytes = 0;
    for (const QString &candidate : candidates) {
        const QFileInfo info(candidate);
        // The path below the root is kept, so "w/a/log/x.log" and "w/b/log/x.log" do not collide
        // under "logs", where copyFileSafely refuses an existing destination.
        QString relative = QDir(clean).relativeFilePath(candidate);
        if (relative.startsWith(QLatin1String("..")))
            relative = info.fileName();
        // A file too large for the remaining volume is skipped without ending the loop. With
        // 100000000 bytes copied, a file of 5000000 would pass 104857600 and is left out, while a
        // later one of 4000000 still fits.
        const bool eligible = CrashFiles::isSafePathUnder(clean, candidate) && info.isFile()
                              && modifiedUtc(candidate) >= from && copied < maximumFiles
                              && bytes + info.size() <= maximumBytes;
        if (!eligible || !CrashFiles::copyFileSafely(
                             candidate, staging + QStringLiteral("/logs/") + relative)) {
            ++skipped;
            continue;
        }
        ++copied;
        bytes += info.size();
        ++(mainLogs.contains(candidate) ? mainCopied : workspaceCopied);
    }
    return QJsonObject{{QStringLiteral("bytesCopied"), QString::number(bytes)},
                       {QStringLiteral("filesCopied"), copied},
                       {QStringLiteral("filesSkipped"), skipped},
                       {QStringLiteral("fromUtc"), from.toString(Qt::ISODateWithMs)},
                       {QStringLiteral("mainLogFilesCopied"), mainCopied},
                       {QStringLiteral("maximumBytes"), QString::number(maximumBytes)},
                       {QStringLiteral("maximumFiles"), maximumFiles},
                       {QStringLiteral("workspaceLogFilesCopied"), workspaceCopied}};
}
