/*
 * Builds a temporary folder tree, turns the process-wide folders and environment variables to it,
 * and lays a product copy of the video tools there. The old values are saved before they are
 * replaced and put back at destruction, so worlds that overlap must end in the reverse order of
 * their making. The free functions script the page server, run a blocking call while the event
 * loop turns, and look through processes, files and messages.
 */
#include "videotestsupport.h"

#include "localhttpserver.h"
#include "testfiles.h"
#include "toolruntimefolder.h"

#include "video/cookieexporter.h"

#include "foundation/filesystemutil.h"
#include "foundation/systemvars.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkCookie>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <memory>

const QByteArray TestCookieName = QByteArrayLiteral("sess");
const QByteArray TestCookieValue = QByteArrayLiteral("S3ssionSecretValue42");

namespace {

const QList<QByteArray> IsolatedVariables = {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                                             "XDG_DATA_HOME"};

// The version it prints must agree with the "2.0.0" that prepareProductCopy gives layVideo.
const QByteArray DenoStandIn = "#!/bin/sh\necho 'deno 2.0.0'\n";

} // namespace

VideoTestWorld::VideoTestWorld(const QByteArray &ytDlpScript)
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    m_previousAppData = FileSystemUtil::AppDataDir;
    m_previousInstall = FileSystemUtil::InstallDataDir;
    m_previousDomain = SystemVars::GetInstance()->domainName;
    for (const QByteArray &name : IsolatedVariables) {
        // Read before qputenv replaces it; an unset variable comes back as a null array.
        m_previousEnvironment.append({name, qgetenv(name.constData())});
        // XDG_CACHE_HOME, for instance, becomes <temp>/xdg_cache_home.
        const QString folder = path(QString::fromLatin1(name).toLower());
        QDir().mkpath(folder);
        qputenv(name.constData(), QFile::encodeName(folder));
    }
    FileSystemUtil::AppDataDir = path(QStringLiteral("appdata"));
    FileSystemUtil::InstallDataDir = path(QStringLiteral("install"));
    SystemVars::GetInstance()->domainName = QStringLiteral("video.test");
    QDir().mkpath(FileSystemUtil::AppDataDir);
    prepareProductCopy(ytDlpScript);
}

VideoTestWorld::~VideoTestWorld()
{
    FileSystemUtil::AppDataDir = m_previousAppData;
    FileSystemUtil::InstallDataDir = m_previousInstall;
    SystemVars::GetInstance()->domainName = m_previousDomain;
    for (const auto &[name, value] : m_previousEnvironment) {
        // Null means the variable was not set at all. Putting back an empty value instead would
        // leave it defined, which a program can tell apart.
        if (value.isNull())
            qunsetenv(name.constData());
        else
            qputenv(name.constData(), value);
    }
}

void VideoTestWorld::prepareProductCopy(const QByteArray &ytDlpScript)
{
    QString ytDlp = systemYtDlp();
    // A given script takes the place of the system program, so a test decides what yt-dlp does.
    if (!ytDlpScript.isEmpty()) {
        ytDlp = path(QStringLiteral("programs/yt-dlp"));
        putFile(ytDlp, ytDlpScript);
    }
    const QString deno = path(QStringLiteral("programs/deno"));
    putFile(deno, DenoStandIn);
    ToolRuntimeFolder::layVideo(productDir(), ytDlp, QStringLiteral("2023.03.04"), deno,
                                QStringLiteral("2.0.0"));
}

bool VideoTestWorld::isValid() const
{
    return m_error.isEmpty();
}

QString VideoTestWorld::error() const
{
    return m_error;
}

QString VideoTestWorld::root() const
{
    return m_dir.path();
}

QString VideoTestWorld::path(const QString &relative) const
{
    return m_dir.filePath(relative);
}

QString VideoTestWorld::productDir() const
{
    // Must stay below the folder the constructor sets as InstallDataDir.
    return path(QStringLiteral("install/YT-DLP"));
}

QString VideoTestWorld::systemYtDlp()
{
    const QString program = QStringLiteral("/usr/bin/yt-dlp");
    return QFile::exists(program) ? program : QString();
}

CookieExporter *newTestExporter(const QString &profileFolder)
{
    QDir().mkpath(profileFolder);
    auto *exporter = new CookieExporter(profileFolder, nullptr);
    // No expiry date is set, which makes it a session cookie.
    QNetworkCookie cookie(TestCookieName, TestCookieValue);
    cookie.setDomain(QStringLiteral("127.0.0.1"));
    cookie.setPath(QStringLiteral("/"));
    exporter->recordCookieAdded(cookie);
    return exporter;
}

QByteArray clipBytes()
{
    return readFile(QStringLiteral(VIDEO_TESTDATA_DIR "/clip.mp4"));
}

void servePage(LocalHttpServer &server, const QByteArray &target, bool withVideo)
{
    const QByteArray body = withVideo
        ? "<html><head><title>Harbour clip</title></head><body>"
          "<video controls src=\"/clip.mp4\"></video></body></html>"
        : "<html><head><title>Nothing</title></head><body><p>text</p></body></html>";
    server.setResponse(target, 200, body, {{"Content-Type", "text/html; charset=utf-8"}});
}

void serveVideoPage(LocalHttpServer &server)
{
    servePage(server, "/page.html", true);
    servePage(server, "/plain.html", false);
    server.setResponse("/clip.mp4", 200, clipBytes(), {{"Content-Type", "video/mp4"}});
}

bool runAside(const std::function<void()> &call, int timeoutMs)
{
    std::unique_ptr<QThread> thread(QThread::create(call));
    QEventLoop loop;
    // Connected before the start, so a call that ends at once is not missed. The signal comes from
    // the other thread and is queued to this one, so the quit is handled only once exec runs.
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    thread->start();
    loop.exec();
    if (thread->isFinished())
        return true;
    // The call still reads the caller's objects: it must end before they go.
    thread->wait();
    // The wait has no limit of its own: a call of 8 s with a timeout of 5000 ms returns false
    // after 8 s, and one that never ends blocks here.
    return false;
}

QList<qint64> processesMentioning(const QString &text)
{
    QList<qint64> found;
    const QByteArray needle = text.toUtf8();
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        // /proc also has folders that are not processes, such as "sys".
        if (!numeric)
            continue;
        QByteArray commandLine = readFile(QStringLiteral("/proc/%1/cmdline").arg(pid));
        // The kernel separates arguments with NUL bytes; with spaces, a text such as "yt-dlp -o"
        // can match across two of them.
        commandLine.replace('\0', ' ');
        const QByteArray status = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
        // The state letter follows the command name in parentheses, as in "71 (deno) Z 1". A
        // zombie has already ended and only awaits its parent, so it does not count as running.
        const bool zombie = status.contains(") Z ");
        if (!zombie && commandLine.contains(needle))
            found.append(pid);
    }
    return found;
}

QStringList fileNames(const QString &folder)
{
    // Hidden files are listed too, so a leftover with a leading dot is seen; subfolders are not.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

bool anyMessageContains(const QStringList &messages, const QString &text)
{
    for (const QString &message : messages) {
        if (message.contains(text))
            return true;
    }
    return false;
}
