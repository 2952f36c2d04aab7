/*
 * Prepares the per-user copies of yt-dlp and Deno from the shipped ones and reads versions by
 * running the programs. Seeding first decides whether a copy is missing, unreadable or older, then
 * swaps files through temporary names beside the target, so a failed step can be undone. The
 * version probes share one blocking runner, and the comparison rules come from YtDlpUpdater.
 * Nothing is reported to the caller: a failed replacement leaves a warning in the log, a failed
 * probe an empty version.
 */
#include "video/ytdlpusercopy.h"

#include "video/ytdlpupdater.h"
#include "video/ytdlpupdaterlog.h"

#include "foundation/childprocessenvironment.h"
#include "foundation/toolprocess.h"
#include "foundation/filesystemutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

// The header's extern declarations give these constants external linkage; a const at this level
// would otherwise be private to the file.
const QString YtDlpFileName = QStringLiteral("yt-dlp");
const QString DenoFileName = QStringLiteral("deno");

namespace {

const QString UserFolderName = QStringLiteral("YT-DLP");
// Used only when neither the application-data folder nor the platform's is known.
const QString MakerFolderName = QStringLiteral("Norva");

constexpr int ProbeStartMs = 5000;
constexpr int ProbeFinishMs = 15000;
// Wait after a kill. The three limits add up to the worst case of one probe: 5 + 15 + 30 = 50 s.
constexpr int ProbeKillWaitMs = 30000;

// stdout, a line feed and stderr of "path --version"; null when it did not run
// to a clean end in time.
QString versionOutput(const QString &path)
{
    if (!QFileInfo::exists(path))
        return {};
    ToolProcess process;
    process.setProcessEnvironment(ChildProcessEnvironment::sanitized());
    process.start(path, {QStringLiteral("--version")});
    if (!process.waitForStarted(ProbeStartMs))
        return {};
    if (!process.waitForFinished(ProbeFinishMs)) {
        process.kill();
        // Gives the killed program time to end before the local process object is destroyed.
        process.waitForFinished(ProbeKillWaitMs);
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput()) + QLatin1Char('\n')
         + QString::fromUtf8(process.readAllStandardError());
}

bool isRegularFile(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}

// Log texts for the three steps of replaceFile, in the order in which they can fail. The
// initializer lists below rely on this order.
struct ReplacementMessages
{
    const char *seedFailed;
    const char *prepareFailed;
    const char *installFailed;
};

// Copies source to name.seed, moves target to name.old, moves the seed in and
// drops the old one; a failing step puts the old target back.
void replaceFile(const QString &source, const QString &target, const ReplacementMessages &messages)
{
    const QString seed = target + QStringLiteral(".seed");
    const QString old = target + QStringLiteral(".old");
    // QFile::copy does not overwrite, so a seed left by an interrupted run would block every later
    // one.
    QFile::remove(seed);
    if (!QFile::copy(source, seed)) {
        qCWarning(lcYtDlpUpdater) << messages.seedFailed << source << target;
        return;
    }
    // QFile::rename does not overwrite either, so a stale old file has to go before the target can
    // take its name.
    QFile::remove(old);
    const bool moved = QFileInfo::exists(target);
    if (moved && !QFile::rename(target, old)) {
        QFile::remove(seed);
        qCWarning(lcYtDlpUpdater) << messages.prepareFailed << target;
        return;
    }
    // The seed lies in the target's own folder, so this is a rename of a complete file and the
    // target's name never holds a half-written copy.
    if (QFile::rename(seed, target)) {
        QFile::remove(old);
        return;
    }
    // Only a target that was moved away can be put back; on a first installation there is none.
    if (moved)
        QFile::rename(old, target);
    QFile::remove(seed);
    qCWarning(lcYtDlpUpdater) << messages.installFailed << target;
}

// False when the shipped copy is no newer than a readable per-user copy.
bool userYtDlpNeedsSeed(const QString &shippedYtDlp, const QString &userYtDlp)
{
    if (!isRegularFile(userYtDlp))
        return true;
    // When the shipped version cannot be read, an existing per-user copy stays, even if it is
    // unreadable itself. The second probe is then saved as well.
    const QString shipped = probeYtDlpVersion(shippedYtDlp);
    if (shipped.isEmpty())
        return false;
    const QString user = probeYtDlpVersion(userYtDlp);
    return user.isEmpty() || YtDlpUpdater::compareVersions(shipped, user) > 0;
}

} // namespace

// Only works out the path; seedUserYtDlp creates the folder.
QString ytDlpUserFolder()
{
    if (!FileSystemUtil::AppDataDir.isEmpty())
        return QDir(FileSystemUtil::AppDataDir).filePath(UserFolderName);
    const QString local = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (!local.isEmpty())
        return QDir(local).filePath(UserFolderName);
    return QDir(QDir::homePath()).filePath(MakerFolderName + QLatin1Char('/') + UserFolderName);
}

QString extractReleaseVersion(const QString &text)
{
    static const QRegularExpression date(QStringLiteral("\\d{4}\\.\\d{2}\\.\\d{2}"));
    const QString stripped = YtDlpUpdater::normalizeVersion(text);
    QString last;
    for (auto it = date.globalMatch(stripped); it.hasNext();)
        last = it.next().captured(0);
    return last;
}

QString probeYtDlpVersion(const QString &path)
{
    return extractReleaseVersion(versionOutput(path));
}

QString probeDenoVersion(const QString &path)
{
    // Deno prints the versions of its parts too. From "deno 1.46.3" followed by "v8 12.9.202" the
    // named pattern takes 1.46.3; the first dotted number is used only when the name is absent.
    static const QRegularExpression named(QStringLiteral("\\bdeno\\s+(\\d+(?:\\.\\d+)+)"));
    static const QRegularExpression dotted(QStringLiteral("\\d+(?:\\.\\d+)+"));
    const QString text = versionOutput(path);
    const QRegularExpressionMatch match = named.match(text);
    if (match.hasMatch())
        return match.captured(1);
    return dotted.match(text).captured(0);
}

// Leaves early when yt-dlp needs no replacement, and Deno is then not looked at either.
void seedUserYtDlp(const QString &shippedYtDlp, const QString &userYtDlp)
{
    if (!isRegularFile(shippedYtDlp) || !userYtDlpNeedsSeed(shippedYtDlp, userYtDlp))
        return;
    const QString folder = QFileInfo(userYtDlp).absolutePath();
    if (!QDir().mkpath(folder)) {
        qCWarning(lcYtDlpUpdater) << "Failed to create user yt-dlp directory" << folder;
        return;
    }
    // Deno goes first: once yt-dlp is replaced, the test above returns early, so a run broken off
    // between the two would leave Deno behind. A failure here does not stop the yt-dlp copy.
    seedUserSidecar(shippedYtDlp, userYtDlp, DenoFileName);
    replaceFile(shippedYtDlp, userYtDlp,
                {"Failed to seed user yt-dlp from bundled executable",
                 "Failed to prepare old user yt-dlp for replacement",
                 "Failed to install user yt-dlp seed"});
}

void seedUserSidecar(const QString &shippedYtDlp, const QString &userYtDlp, const QString &name)
{
    const QString source = QFileInfo(shippedYtDlp).dir().filePath(name);
    const QString target = QFileInfo(userYtDlp).dir().filePath(name);
    if (!sidecarNeedsSeed(source, target))
        return;
    replaceFile(source, target,
                {"Failed to seed user yt-dlp sidecar",
                 "Failed to prepare old user yt-dlp sidecar for replacement",
                 "Failed to install user yt-dlp sidecar"});
}

bool sidecarNeedsSeed(const QString &source, const QString &target)
{
    if (!isRegularFile(source))
        return false;
    if (!isRegularFile(target))
        return true;
    const QString sourceVersion = probeDenoVersion(source);
    const QString targetVersion = probeDenoVersion(target);
    if (!sourceVersion.isEmpty() && !targetVersion.isEmpty())
        return YtDlpUpdater::compareVersions(sourceVersion, targetVersion) > 0;
    // Exactly one version is readable here: a readable source replaces an unreadable target, but
    // an unreadable source never replaces a readable target.
    if (!sourceVersion.isEmpty() || !targetVersion.isEmpty())
        return !sourceVersion.isEmpty();
    // With neither version readable the file dates decide, and equal dates keep the target.
    return QFileInfo(source).lastModified() > QFileInfo(target).lastModified();
}
