/*
 * Starts the main yt-dlp download and turns its output into a progress percentage. ytdDownload
 * creates the process and its tree, prepareDownload fixes the file names and writes the cookie
 * file, and downloadArguments builds the command line from the members set there. The call returns
 * once the process has been told to start; from then on parseOutput runs on each ready-read
 * signal, adds the bytes to the logs and updates progress. ytdFinish has to follow before another
 * download begins.
 */
#include "video/video.h"

#include "video/videolog.h"

#include "video/diagnosticsredaction.h"
#include "video/downloadprocesstree.h"
#include "video/ytdlppluginlaunch.h"

#include "foundation/checkedsavefile.h"
#include "foundation/toolprocess.h"
#include "foundation/systemvars.h"
#include "foundation/timestamp.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QMutexLocker>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Kept as dynamic properties on the process and not as members, so they end with it and a new
// download begins without them.
const char *const EvidenceNamesProperty = "evidenceNames";
const char *const StdoutProgressProperty = "ytDlpStdoutProgress";

bool isSablonetHost()
{
    return SystemVars::GetInstance()->appType == Enums::AppTypes::Sablonet;
}

bool saveText(const QString &path, const QString &text, QString *error)
{
    return CheckedSaveFile::replace(path, text.toUtf8(), error);
}

} // namespace

void Video::ytdDownload(CookieExporter *exporter, const QString &url, const QString &directory)
{
    ytdDownload(exporter, url, directory, QString(), QString());
}

void Video::ytdDownload(CookieExporter *exporter, const QString &url, const QString &directory,
                        const QString &proxy)
{
    ytdDownload(exporter, url, directory, proxy, QString());
}

// The process pointer is overwritten without a look at the old one, so an earlier download must
// have been ended by ytdFinish. An empty evidenceName means ordinary file names. On false the
// process and its tree exist all the same.
bool Video::ytdDownload(CookieExporter *exporter, const QString &url, const QString &directory,
                        const QString &proxy, const QString &evidenceName)
{
    const QString program = currentProgram();
    {
        QMutexLocker locker(&processMutex);
        downloadProcess = new ToolProcess;
    }
    // Reset before the first early return, so that a cancelled or failed preparation is not taken
    // for a running download.
    downloadStarted = false;
    // Every download gets a tree, so that a time-out also ends yt-dlp's children.
    processTree = new DownloadProcessTree(downloadProcess);
    // The flag is read once here, before the cookie file is written; a cancellation after this
    // point is not noticed in this function.
    if (downloadCancellation && downloadCancellation->load())
        return false;
    {
        QMutexLocker locker(&bufferMutex);
        stdoutLog.clear();
        stderrLog.clear();
    }
    const QString target = normalizeVideoUrl(url);
    const YtDlpPluginLaunch plugin =
        YtDlpPluginLaunch::forUrl(target, QString(), program, toolEnvironment(program));
    QStringList arguments = plugin.arguments;
    downloadProcess->setProcessEnvironment(plugin.environment);
    // The process is also the context object, so the connections end when it is deleted. They are
    // made before start so that parseOutput hears of the first output.
    connect(downloadProcess, &QProcess::readyReadStandardOutput, downloadProcess,
            [this] { parseOutput(); });
    connect(downloadProcess, &QProcess::readyReadStandardError, downloadProcess,
            [this] { parseOutput(); });
    // Must come before downloadArguments, which reads the cookie path, folder and base name set
    // here.
    if (!prepareDownload(exporter, target, directory, evidenceName))
        return false;
    arguments << downloadArguments(target, proxy, evidenceName);
    qCDebug(lcVideo).noquote() << "yt-dlp download; source=" << redactUrlForLog(target);
    downloadStarted = true;
    // start does not wait, so a program that cannot be launched still gives true here.
    downloadProcess->start(program, arguments);
    return true;
}

// Names the files, writes the cookie file and url.txt; false when the download
// must not start.
bool Video::prepareDownload(CookieExporter *exporter, const QString &target,
                            const QString &directory, const QString &evidenceName)
{
    cookieFilePath = newCookieFilePath();
    downloadDirectory = directory;
    // A default from the host application's type, replaced below when an evidence name is given.
    // reserveEvidenceName answers with an empty name on failure, and then the download is given up
    // before any cookies are written.
    outputBaseName =
        isSablonetHost() ? uniqueUtcStamp(directory) : TimeStamp::ForFileName(QString());
    dumpArtifactPath.clear();
    QDir().mkpath(directory);
    downloadProcess->setProperty(EvidenceNamesProperty, !evidenceName.isEmpty());
    if (!evidenceName.isEmpty()) {
        outputBaseName = reserveEvidenceName(directory, evidenceName);
        if (outputBaseName.isEmpty()) {
            qCWarning(lcVideo) << "Cannot reserve a video evidence filename";
            return false;
        }
    }
    // Preset for a missing exporter, as exportCookies is not called then.
    QString error = QStringLiteral("Browser cookie exporter is unavailable");
    if (!exporter || !exportCookies(exporter, cookieFilePath, &error)) {
        qCWarning(lcVideo).noquote()
            << "yt-dlp download cookie export failed; source=" << redactUrlForLog(target)
            << redactDiagnostics(error);
        // The reason goes where yt-dlp's own messages would have been collected, so the log
        // explains a download that never ran.
        QMutexLocker locker(&bufferMutex);
        stderrLog.append(error.toUtf8());
        return false;
    }
    QString fileError;
    // Holds the normalized address, not the one passed in. A failure here is logged but does not
    // stop the download.
    if (!saveText(QDir(directory).filePath(QStringLiteral("url.txt")), target, &fileError))
        qCWarning(lcVideo).noquote() << "Could not save video source URL" << fileError;
    return true;
}

QStringList Video::downloadArguments(const QString &target, const QString &proxy,
                                     const QString &evidenceName) const
{
    QStringList arguments;
    if (!evidenceName.isEmpty())
        arguments << sourceJsonArguments(downloadDirectory, outputBaseName);
    if (!proxy.isNull())
        arguments << QStringLiteral("--proxy") << proxy;
    arguments << QStringLiteral("--ignore-config") << QStringLiteral("--no-simulate")
              << QStringLiteral("--progress") << QStringLiteral("--newline")
              << QStringLiteral("--no-playlist") << QStringLiteral("--match-filters")
              << nonVideoMatchFilter() << QStringLiteral("--extractor-args")
              << QStringLiteral("youtube:player_client=android,web") << QStringLiteral("--cookies")
              << cookieFilePath << QStringLiteral("-o");
    // "-o" was added last, so its value has to be the very next argument; anything put in between
    // would be read as the output template. yt-dlp fills in %(ext)s itself: base name "clip"
    // becomes "clip.mp4" for an mp4.
    if (!evidenceName.isEmpty())
        arguments << QDir(downloadDirectory).filePath(outputBaseName + QStringLiteral(".%(ext)s"));
    else
        arguments << videoOutputTemplate(downloadDirectory, outputBaseName, isSablonetHost());
    arguments << target;
    return arguments;
}

// Makes yt-dlp write the listed fields as one JSON object next to the video, just before the
// download begins. The option takes two values, the template and then the file. Limiting the run
// to the first playlist item keeps a second object out of the file.
QStringList Video::sourceJsonArguments(const QString &folder, const QString &baseName)
{
    return {QStringLiteral("--playlist-items"),
            QStringLiteral("1"),
            QStringLiteral("--no-write-playlist-metafiles"),
            QStringLiteral("--print-to-file"),
            QStringLiteral("before_dl:%(.{id,title,fulltitle,ext,webpage_url,original_url,url})j"),
            QDir(folder).filePath(baseName + QStringLiteral(".source.json"))};
}

// Works in short locked steps, because processMutex and bufferMutex must not be held together. The
// bytes are taken from the process first, then joined to the logs, and setProgress is called with
// no lock held.
void Video::parseOutput()
{
    QByteArray freshOut;
    QByteArray freshErr;
    {
        QMutexLocker locker(&processMutex);
        if (!downloadProcess)
            return;
        freshOut = downloadProcess->readAllStandardOutput();
        freshErr = downloadProcess->readAllStandardError();
    }
    QString outScan;
    QString errScan;
    {
        QMutexLocker locker(&bufferMutex);
        if (!freshOut.isEmpty())
            outScan = takeScanText(stdoutLog, freshOut);
        if (!freshErr.isEmpty())
            errScan = takeScanText(stderrLog, freshErr);
    }
    int percent = lastProgress(outScan);
    {
        QMutexLocker locker(&processMutex);
        // Checked again because the lock was released in between and the process may be gone by
        // now.
        if (!downloadProcess)
            return;
        // Once standard output has shown a progress report, standard error is no longer searched
        // for one in this download, so the two streams cannot pull the value back and forth.
        if (percent >= 0)
            downloadProcess->setProperty(StdoutProgressProperty, true);
        else if (!downloadProcess->property(StdoutProgressProperty).toBool())
            percent = lastProgress(errScan);
    }
    if (percent >= 0)
        setProgress(percent);
}

// The unfinished last line of the log and the new bytes; the bytes join the log.
QString Video::takeScanText(QByteArray &log, const QByteArray &fresh)
{
    // A report may be split over two reads: with "[download]  4" in the log and "2.0% of"
    // arriving, the scan text is "[download]  42.0% of". Without a line end both searches give -1,
    // and mid(0) takes the whole log. The scan must be built before the append, or the new bytes
    // would appear twice.
    const qsizetype lineEnd = std::max(log.lastIndexOf('\n'), log.lastIndexOf('\r'));
    const QByteArray scan = log.mid(lineEnd + 1) + fresh;
    log.append(fresh);
    return QString::fromUtf8(scan);
}

// The marker has to stand at the start of the text or of a line, and the last match wins, so
// several reports in one read give the newest value. "[download]  42.7% of" gives 42, as the
// fraction is cut off.
int Video::lastProgress(const QString &scanText)
{
    static const QRegularExpression progressPattern(
        QStringLiteral("(?:^|[\\r\\n])\\[download\\][ \\t]+([^ \\t\\r\\n%]+)[ \\t]*%"));
    QRegularExpressionMatch last;
    auto matches = progressPattern.globalMatch(scanText);
    while (matches.hasNext())
        last = matches.next();
    if (!last.hasMatch())
        return -1;
    bool ok = false;
    const double number = last.captured(1).toDouble(&ok);
    // A report whose number cannot be read or lies outside 0 to 100 counts as 0, unlike the -1
    // above, which leaves the progress as it is.
    return ok && number >= 0 && number <= 100 ? static_cast<int>(number) : 0;
}
