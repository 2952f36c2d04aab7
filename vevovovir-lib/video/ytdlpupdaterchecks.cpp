// YtDlpUpdater on the per-user copy: reading its version, asking the releases API
// for the newest one, and yt-dlp's self-update.
#include "video/ytdlpupdater.h"

#include "video/diagnosticsredaction.h"
#include "video/ytdlpupdaterlog.h"

#include "foundation/childprocessenvironment.h"
#include "foundation/toolprocess.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QSettings>
#include <QTimer>

namespace {

// Limit in milliseconds for "yt-dlp --version", after which the program is killed. The self-update
// runs without a limit.
constexpr int VersionReadMs = 20000;

// The releases API's address is the tool runtime's setting of the same name, so
// one setting moves both to a mirror or a test server.
QUrl latestReleaseUrl()
{
    QSettings settings;
    QString api = settings.value(QStringLiteral("ToolRuntime/githubApi"),
                                 QStringLiteral("https://api.github.com")).toString().trimmed();
    while (api.endsWith(QLatin1Char('/')))
        api.chop(1);
    return QUrl(api + QStringLiteral("/repos/yt-dlp/yt-dlp/releases/latest"));
}

// Returns the process unstarted, so that the caller can connect its signals first. The owner is
// only a fallback for cleanup; each finish path calls deleteLater itself.
QProcess *ytDlpProcess(QObject *owner, const QString &program, const QString &argument)
{
    auto *process = new ToolProcess(owner);
    process->setProcessEnvironment(ChildProcessEnvironment::sanitized());
    process->setProgram(program);
    process->setArguments({argument});
    return process;
}

QString trimmedUtf8(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes).trimmed();
}

// One line per non-empty chunk of the self-update's output; the debug log gets
// it redacted, as every line of yt-dlp output.
void appendChunk(QString &log, const QByteArray &bytes)
{
    const QString chunk = trimmedUtf8(bytes);
    if (chunk.isEmpty())
        return;
    log += chunk + QLatin1Char('\n');
    qCDebug(lcYtDlpUpdater) << "yt-dlp -U:" << redactDiagnostics(chunk);
}

} // namespace

// Runs asynchronously and ends once, in finishInstalledVersion or failInstalledVersion. The busy
// flag stays set across the whole chain, up to the end of the latest-version request.
void YtDlpUpdater::fetchInstalledVersion()
{
    QProcess *process = ytDlpProcess(this, m_ytDlpPath, QStringLiteral("--version"));
    auto *timer = new QTimer(process);
    timer->setSingleShot(true);
    // Killing makes the process report finished with a crash exit, so a hang ends in
    // finishInstalledVersion as a failed read. The timer is a child of the process and goes with
    // it.
    connect(timer, &QTimer::timeout, process, &QProcess::kill);
    const auto failedToStart = [this, process, timer](QProcess::ProcessError error) {
        // A program that fails to start emits no finished signal, so only that error is handled
        // here. A crash emits both signals and would otherwise be reported twice.
        if (error != QProcess::FailedToStart)
            return;
        timer->stop();
        failInstalledVersion(process->errorString());
        process->deleteLater();
    };
    connect(process, &QProcess::errorOccurred, this, failedToStart);
    connect(process, &QProcess::finished, this, [this, process, timer] {
        timer->stop();
        finishInstalledVersion(process);
    });
    process->start();
    timer->start(VersionReadMs);
}

void YtDlpUpdater::finishInstalledVersion(QProcess *process)
{
    const QString output = trimmedUtf8(process->readAllStandardOutput());
    const QString errors = trimmedUtf8(process->readAllStandardError());
    // Both tests are needed: a killed program has no normal exit, and one that ends with a
    // non-zero code may still have printed something like a version.
    const bool clean = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    process->deleteLater();
    if (!clean) {
        failInstalledVersion(errors);
        return;
    }
    const QString version = extractVersionFromText(output);
    if (version.isEmpty()) {
        failInstalledVersion(output);
        return;
    }
    setCurrentVersion(version);
    writeCachedVersion(version);
    // Continues the check only once the installed version is stored, so a failed read never leads
    // to a request.
    fetchLatestVersion();
}

// Ends the check: without an installed version there is nothing to compare, so an earlier offer of
// an update is withdrawn too.
void YtDlpUpdater::failInstalledVersion(const QString &detail)
{
    setUpdateAvailable(false);
    setStatusText(tr("Failed to read current version: %1").arg(detail));
    setBusy(false);
}

void YtDlpUpdater::fetchLatestVersion()
{
    // Tested here and not at the start of the check, so the installed version is already shown
    // when offline. Every early return must clear busy, or the check would never end.
    if (!m_online) {
        setStatusText(offlineText());
        setBusy(false);
        return;
    }
    const QUrl url = latestReleaseUrl();
    // The version shown decides whether the investigator updates: no plain http.
    if (url.scheme() != QLatin1String("https")) {
        setStatusText(tr("Failed to fetch latest version: %1")
                          .arg(QStringLiteral("HTTPS is required: ") + url.toString()));
        setBusy(false);
        return;
    }
    // One manager per request. It owns the reply, so it is released only after finishLatestVersion
    // has read it.
    auto *manager = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    // The GitHub API requires a User-Agent header.
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("QtApp"));
    request.setRawHeader("Accept", "application/vnd.github+json");
    QNetworkReply *reply = manager->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, manager, reply] {
        finishLatestVersion(reply);
        manager->deleteLater();
    });
}

void YtDlpUpdater::finishLatestVersion(QNetworkReply *reply)
{
    const QByteArray body = reply->readAll();
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();
    reply->deleteLater();
    // Qt reports HTTP error statuses such as 403 or 404 as network errors too, so their bodies
    // never reach the JSON parser.
    if (error != QNetworkReply::NoError) {
        setStatusText(tr("Failed to fetch latest version: %1").arg(errorText));
        setBusy(false);
        return;
    }
    const QJsonDocument document = QJsonDocument::fromJson(body);
    // Text that is not JSON gives a null document, which fails this test just as a top-level array
    // does.
    if (!document.isObject()) {
        setStatusText(tr("Invalid response while fetching latest version"));
        setBusy(false);
        return;
    }
    const QString tag = document.object().value(QLatin1String("tag_name")).toString();
    setLatestVersion(normalizeVersion(tag));
    // Reads the flag after the new version is stored, so the order of these two calls matters.
    setStatusText(m_updateAvailable ? tr("Update available") : tr("Already up to date"));
    setBusy(false);
}

// Expects busy and updating to be set already; finishSelfUpdate clears both. The output is
// collected as it arrives, because the new version is read from it at the end.
void YtDlpUpdater::startSelfUpdate()
{
    m_updateOutput.clear();
    m_updateErrors.clear();
    QProcess *process = ytDlpProcess(this, m_ytDlpPath, QStringLiteral("-U"));
    connect(process, &QProcess::readyReadStandardOutput, this,
            [this, process] { appendChunk(m_updateOutput, process->readAllStandardOutput()); });
    connect(process, &QProcess::readyReadStandardError, this,
            [this, process] { appendChunk(m_updateErrors, process->readAllStandardError()); });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        // A program that never ran wrote nothing, so Qt's error text stands in for its error
        // output. No finished signal follows, so finishSelfUpdate still runs once.
        m_updateErrors += process->errorString();
        finishSelfUpdate(process);
    });
    connect(process, &QProcess::finished, this, [this, process] { finishSelfUpdate(process); });
    process->start();
}

void YtDlpUpdater::finishSelfUpdate(QProcess *process)
{
    // Takes what is left in the pipes since the last readyRead signal, before the result is
    // judged.
    appendChunk(m_updateOutput, process->readAllStandardOutput());
    const QString errors = (m_updateErrors + QString::fromUtf8(process->readAllStandardError()))
                               .trimmed();
    // The start error needs its own test: a process that never ran still reports a normal exit and
    // code 0.
    const bool clean = process->error() != QProcess::FailedToStart
                    && process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    process->deleteLater();
    setUpdating(false);
    if (!clean) {
        setStatusText(tr("Update failed: %1").arg(errors));
        setBusy(false);
        return;
    }
    // The last date wins, so output naming 2024.07.25 as current and then 2024.08.06 as installed
    // gives 2024.08.06. Without a date, the release found by the last check is taken; if that is
    // empty too, the shown versions and the cache stay as they are.
    QString version = extractVersionFromText(m_updateOutput + QLatin1Char('\n') + errors);
    if (version.isEmpty())
        version = m_latestVersion;
    if (!version.isEmpty()) {
        setCurrentVersion(version);
        setLatestVersion(version);
        writeCachedVersion(version);
    }
    setStatusText(tr("Update finished"));
    setBusy(false);
}
