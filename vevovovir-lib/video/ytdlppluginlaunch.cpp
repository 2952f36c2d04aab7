/*
 * Decides how one yt-dlp run gets the Facebook plug-in: by options where the program's help lists
 * them, otherwise through environment variables. forUrl has the plug-in deployed first and asks
 * the program only if that gave arguments, so other addresses do not start an extra process. The
 * answer is kept for the life of the process under the program's path, size and modification time.
 */
#include "video/ytdlppluginlaunch.h"

#include "video/videolog.h"
#include "video/ytdlpfacebookplugin.h"

#include "foundation/toolprocess.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>

namespace {

// yt-dlp is a Python program: its start alone can take seconds on a loaded machine.
constexpr int HelpStartTimeoutMs = 30000;
constexpr int HelpTimeoutMs = 60000;
constexpr int KillTimeoutMs = 5000;

// Failure to start and a timeout both count as no, which sends forUrl to the environment
// variables.
bool helpListsPluginDirs(const QString &program, const QProcessEnvironment &environment)
{
    ToolProcess process;
    process.setProcessEnvironment(environment);
    // The null device as input keeps the program from waiting for something to be typed.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, {QStringLiteral("--help")});
    if (!process.waitForStarted(HelpStartTimeoutMs)) {
        qCWarning(lcVideo).noquote() << "yt-dlp options unavailable; program=" << program
                                     << "error=" << process.errorString();
        return false;
    }
    if (!process.waitForFinished(HelpTimeoutMs)) {
        process.kill();
        // Bounded as well, so that a process that does not end cannot hold the calling thread here
        // for good.
        process.waitForFinished(KillTimeoutMs);
        qCWarning(lcVideo).noquote() << "yt-dlp options timed out; program=" << program;
        return false;
    }
    return process.readAllStandardOutput().contains("--plugin-dirs");
}

// A replaced program file is asked again.
bool supportsPluginDirs(const QString &program, const QProcessEnvironment &environment)
{
    // Shared by all threads. The lock is not held while the help runs, so a slow program does not
    // block lookups for another; two threads may then ask the same question and store their
    // answers under one key.
    static QMutex mutex;
    static QHash<QString, bool> answers;
    const QFileInfo file(program);
    // Size and time are part of the key, so a program replaced under the same path misses the old
    // entry.
    const QString key = file.absoluteFilePath() + QLatin1Char('\n') + QString::number(file.size())
        + QLatin1Char('\n')
        + QString::number(file.lastModified().toMSecsSinceEpoch());
    {
        const QMutexLocker locker(&mutex);
        const auto known = answers.constFind(key);
        if (known != answers.constEnd())
            return known.value();
    }
    const bool supported = helpListsPluginDirs(program, environment);
    const QMutexLocker locker(&mutex);
    // A failed question is stored as false too and is not repeated while the file stays the same.
    answers.insert(key, supported);
    return supported;
}

// An empty folder of the plug-in's own as home, so that no plug-in of the user's
// configuration folders loads; emptied again should anything have appeared in it.
QString emptyHome(const QString &pluginRoot)
{
    QDir home(pluginRoot + QStringLiteral("/home"));
    if (home.exists() && !home.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden
                                       | QDir::System))
        home.removeRecursively();
    // Also succeeds when the folder already exists, so an empty result means that it could not be
    // created.
    if (!QDir().mkpath(home.path()))
        return {};
    return home.path();
}

} // namespace

YtDlpPluginLaunch YtDlpPluginLaunch::forUrl(const QString &url, const QString &cacheFolder,
                                            const QString &program,
                                            const QProcessEnvironment &environment)
{
    // Starts as the result without a plug-in, which the early returns below hand back unchanged.
    YtDlpPluginLaunch launch{{}, environment};
    const QStringList arguments = facebookPluginArguments(url, cacheFolder);
    if (arguments.isEmpty())
        return launch;
    if (supportsPluginDirs(program, environment)) {
        launch.arguments = arguments;
        return launch;
    }
    const QString root = arguments.last();
    const QString home = emptyHome(root);
    if (home.isEmpty()) {
        qCWarning(lcVideo) << "yt-dlp Facebook compatibility plugin could not be prepared"
                           << "home folder unavailable";
        // Returns before any variable is set, so the environment is never half switched over.
        return launch;
    }
    // insert replaces an inherited PYTHONPATH, so folders named there do not reach yt-dlp.
    launch.environment.insert(QStringLiteral("PYTHONPATH"), facebookPluginPackageFolder(root));
    // Both variables point to the empty folder, because yt-dlp looks for its configuration below
    // either of them.
    launch.environment.insert(QStringLiteral("HOME"), home);
    launch.environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home);
    // yt-dlp's own cache would otherwise land in the empty home.
    launch.environment.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/cache"));
    return launch;
}
