/*
 * Finds out whether a page holds a video by letting yt-dlp simulate a download and judging the
 * JSON it prints. check queues a task on the global thread pool; runCheck ends an older probe,
 * waits its turn and has checkWithCookies write a cookie file for isVideoDownloadable. The probe's
 * process is shared through checkProcess, so that another thread can kill it, and results go back
 * to the object's thread as property changes. The URL and format rules at the end do not touch the
 * object's state.
 */
#include "video/video.h"

#include "video/videolog.h"

#include "video/diagnosticsredaction.h"
#include "video/ytdlppluginlaunch.h"

#include "foundation/toolprocess.h"

#include <QDebug>
#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QMutexLocker>
#include <QProcess>
#include <QRegularExpression>
#include <QThreadPool>
#include <QUrl>
#include <QUrlQuery>

namespace {

// Used both as a QRegularExpression and as text inside yt-dlp's match filter, so it must be valid
// in Python's syntax too. The case rule is written into the pattern because the filter has no
// other place for it, and a single quote in it would end the quoted filter value.
const QString NonVideoExtensions =
    QStringLiteral("(?i)^(css|js|mjs|html?|json|xml|txt|map|woff2?|ttf|otf|svg|png|jpe?g|webp|gif"
                   "|ico|pdf)$");
const QString ShortLinkHost = QStringLiteral("youtu.be");
const QString MainDomain = QStringLiteral("youtube.com");
const QString NoCookieDomain = QStringLiteral("youtube-nocookie.com");

// The added dot keeps out a host that merely ends in the same letters: "m." in front of the domain
// matches, "my" directly in front of it does not.
bool isDomainOrSubdomain(const QString &host, const QString &domain)
{
    return host == domain || host.endsWith(QLatin1Char('.') + domain);
}

} // namespace

void Video::check(CookieExporter *exporter, const QString &url)
{
    check(exporter, url, QString());
}

void Video::check(CookieExporter *exporter, const QString &url, const QString &proxy)
{
    {
        // Counted before the task is queued, so that a destructor waiting for zero also waits for
        // a check that has not begun. The exporter is captured as a bare pointer and must outlive
        // the task.
        QMutexLocker locker(&taskMutex);
        ++pendingChecks;
    }
    QThreadPool::globalInstance()->start([this, exporter, url, proxy] {
        runCheck(exporter, url, proxy);
        endCheckTask();
    });
}

// Runs after runCheck on its early returns too, or the count would never reach zero. The wake-up
// is sent with the mutex held, so a waiting destructor cannot go on before this task has let go of
// it.
void Video::endCheckTask()
{
    QMutexLocker locker(&taskMutex);
    --pendingChecks;
    tasksDone.wakeAll();
}

void Video::runCheck(CookieExporter *exporter, const QString &url, const QString &proxy)
{
    {
        // A newer check replaces an older one.
        QMutexLocker locker(&processMutex);
        // Has to come before checkMutex is taken: the older check holds that mutex until its probe
        // ends, and the probe has no time limit of its own.
        if (checkProcess)
            checkProcess->kill();
    }
    QMutexLocker checkLocker(&checkMutex);
    // Tested after the wait for checkMutex, during which the destructor may have begun.
    if (closing)
        return;
    onObjectThread([this] {
        setAvailable(false);
        setChecking(true);
    });
    if (!exporter) {
        qCWarning(lcVideo).noquote()
            << "yt-dlp check failed: browser cookie exporter is unavailable; source="
            << redactUrlForLog(url);
    } else {
        checkWithCookies(exporter, url, proxy);
    }
    onObjectThread([this] { setChecking(false); });
}

void Video::checkWithCookies(CookieExporter *exporter, const QString &url, const QString &proxy)
{
    // When the export fails, available keeps the false that runCheck set. The file is removed on
    // both paths, which also covers an export that stopped halfway.
    const QString cookieFile = newCookieFilePath();
    QString error;
    if (!exportCookies(exporter, cookieFile, &error)) {
        qCWarning(lcVideo).noquote()
            << "yt-dlp check cookie export failed; source=" << redactUrlForLog(url)
            << redactDiagnostics(error);
    } else {
        const bool found = isVideoDownloadable(cookieFile, url, proxy);
        onObjectThread([this, found] { setAvailable(found); });
    }
    QFile::remove(cookieFile);
}

// Blocks the calling thread until yt-dlp ends. The process is published in checkProcess before it
// starts, and every return path goes through disposeCheckProcess, so no stale pointer is left for
// the next check to kill.
bool Video::isVideoDownloadable(const QString &cookieFile, const QString &url, const QString &proxy)
{
    const QString program = currentProgram();
    auto *process = new ToolProcess;
    {
        QMutexLocker locker(&processMutex);
        checkProcess = process;
    }
    const QString target = normalizeVideoUrl(url);
    const YtDlpPluginLaunch plugin =
        YtDlpPluginLaunch::forUrl(target, QString(), program, toolEnvironment(program));
    QStringList arguments = plugin.arguments;
    // A null proxy leaves the choice to yt-dlp, while an empty but non-null one is passed on and
    // asks for a direct connection. Testing isEmpty here would lose that difference.
    if (!proxy.isNull())
        arguments << QStringLiteral("--proxy") << proxy;
    arguments << QStringLiteral("--ignore-config") << QStringLiteral("--cookies") << cookieFile
              << QStringLiteral("--no-playlist") << QStringLiteral("--extractor-args")
              << QStringLiteral("youtube:player_client=android,web") << QStringLiteral("--simulate")
              << QStringLiteral("--dump-json") << QStringLiteral("--match-filters")
              << nonVideoMatchFilter() << target;
    process->setProcessEnvironment(plugin.environment);
    {
        // Started under the lock: a destructor that has set closing either sees
        // this process to kill or keeps it from starting.
        QMutexLocker locker(&processMutex);
        if (!closing)
            process->start(program, arguments);
    }
    if (closing) {
        disposeCheckProcess();
        return false;
    }
    if (!process->waitForStarted(30000)) {
        qCWarning(lcVideo).noquote()
            << "yt-dlp check failed: start failure; source=" << redactUrlForLog(target)
            << "program=" << program << "error=" << redactDiagnostics(process->errorString());
        disposeCheckProcess();
        return false;
    }
    // No time limit: a probe that hangs is ended by the kill of a newer check or of the
    // destructor. After a newer check's kill, probeFinished sees a crash exit and answers false.
    if (process->state() != QProcess::NotRunning)
        process->waitForFinished(-1);
    if (closing) {
        disposeCheckProcess();
        return false;
    }
    const bool result = probeFinished(process, program, target);
    disposeCheckProcess();
    return result;
}

// Exit code 0 is not enough, since yt-dlp also ends normally when the match filter has skipped
// everything; at least one printed object must pass isDownloadableFormat. Must be called before
// disposeCheckProcess, which discards the unread output.
bool Video::probeFinished(QProcess *process, const QString &program, const QString &target)
{
    const bool ok = process->state() == QProcess::NotRunning
        && process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    qCDebug(lcVideo) << "URL:" << redactUrlForLog(target) << "Downloadable:" << ok
                     << "Exit code:" << process->exitCode();
    const QByteArray stdoutBytes = process->readAllStandardOutput();
    const QString out = QString::fromUtf8(stdoutBytes);
    const QString err = QString::fromUtf8(process->readAllStandardError());
    const bool emptyPlaylist = out.contains(QStringLiteral("Downloading 0 items"));
    bool videoDetected = false;
    for (const QJsonObject &object : parseJsonLines(stdoutBytes))
        videoDetected = videoDetected || isDownloadableFormat(object);
    const bool result = ok && !emptyPlaylist && videoDetected;
    if (result && !err.trimmed().isEmpty()) {
        qCWarning(lcVideo).noquote()
            << "yt-dlp check diagnostics; source=" << redactUrlForLog(target)
            << redactDiagnostics(err);
    } else if (!result) {
        qCWarning(lcVideo).noquote()
            << "yt-dlp check failed; source=" << redactUrlForLog(target) << "program=" << program
            << "exitCode=" << process->exitCode() << "exitStatus=" << process->exitStatus()
            << "processError=" << process->error() << "emptyPlaylist=" << emptyPlaylist
            << "videoDetected=" << videoDetected << "stderr=" << redactDiagnostics(err)
            << "stdout=" << redactDiagnostics(out);
    }
    return result;
}

// Deleting under processMutex keeps runCheck from calling kill on a process that is just being
// destroyed.
void Video::disposeCheckProcess()
{
    QMutexLocker locker(&processMutex);
    delete checkProcess;
    checkProcess = nullptr;
}

// The order of the tests decides. A non-video extension loses even with a codec, and mp4 with
// vcodec "none" is sound alone and loses too. With no codec given, a known video extension is
// enough, and otherwise a height: ext "bin" with height 720 passes, without a height it fails, as
// a missing number reads as 0.
bool Video::isDownloadableFormat(const QJsonObject &format)
{
    static const QRegularExpression nonVideo(NonVideoExtensions);
    static const QRegularExpression videoExtension(
        QStringLiteral("^(mp4|m4v|webm|mkv|mov|avi|flv|f4v|ts|mts|m2ts|mpeg|mpg|3gp|3g2|ogv|wmv|asf"
                       "|vob)$"),
        QRegularExpression::CaseInsensitiveOption);
    const QString ext = format.value(QStringLiteral("ext")).toString();
    const QString vcodec = format.value(QStringLiteral("vcodec")).toString();
    if (nonVideo.match(ext).hasMatch())
        return false;
    if (vcodec.compare(QStringLiteral("none"), Qt::CaseInsensitive) == 0)
        return false;
    if (!vcodec.isEmpty())
        return true;
    if (videoExtension.match(ext).hasMatch())
        return true;
    return format.value(QStringLiteral("height")).toDouble() > 0;
}

// The "?" in both operators lets entries pass whose ext or vcodec is unknown.
QString Video::nonVideoMatchFilter()
{
    return QStringLiteral("ext !~=? '%1' & vcodec !=? none").arg(NonVideoExtensions);
}

QList<QJsonObject> Video::parseJsonLines(const QByteArray &bytes)
{
    QList<QJsonObject> objects;
    for (const QByteArray &rawLine : bytes.split('\n')) {
        QByteArray line = rawLine.trimmed();
        const qsizetype brace = line.indexOf('{');
        // Drops text printed in front of an object on the same line: 'note {"ext":"mp4"}' is
        // parsed from the brace on. Lines that still are not a JSON object are skipped without an
        // error.
        if (brace > 0)
            line = line.mid(brace);
        if (line.isEmpty())
            continue;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        if (error.error == QJsonParseError::NoError && document.isObject())
            objects.append(document.object());
    }
    return objects;
}

// Reduces the different forms of a video address to one watch address with nothing but the id, so
// playlist and time parameters are lost. An address without an id, or on another host, is returned
// exactly as given.
QString Video::normalizeVideoUrl(const QString &url)
{
    const QUrl parsed(url, QUrl::TolerantMode);
    if (!parsed.isValid())
        return url;
    QString host = parsed.host(QUrl::FullyDecoded).toLower();
    if (host.startsWith(QStringLiteral("www.")))
        host = host.mid(4);
    QString id;
    if (host == ShortLinkHost) {
        // The path "/abc/x" gives "abc": the leading slash is cut and the text up to the next one
        // is kept.
        id = parsed.path(QUrl::FullyDecoded).mid(1).section(QLatin1Char('/'), 0, 0);
    } else if (isDomainOrSubdomain(host, MainDomain) || isDomainOrSubdomain(host, NoCookieDomain)) {
        id = QUrlQuery(parsed).queryItemValue(QStringLiteral("v"), QUrl::FullyDecoded);
    }
    if (id.isEmpty())
        return url;
    QUrl canonical;
    // The scheme can be missing although a host was found, as in an address that begins with two
    // slashes.
    canonical.setScheme(parsed.scheme().isEmpty() ? QStringLiteral("https") : parsed.scheme());
    canonical.setHost(QStringLiteral("www.") + MainDomain);
    canonical.setPath(QStringLiteral("/watch"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("v"), id);
    canonical.setQuery(query);
    return canonical.toString();
}
