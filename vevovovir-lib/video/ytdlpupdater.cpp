// YtDlpUpdater: construction, the preparation of the per-user copy, the two
// entry points and the properties.
#include "video/ytdlpupdater.h"

#include "video/ytdlpusercopy.h"

#include "foundation/filesystemutil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

// With the tool runtime enabled the path leads into its product folder and nothing is copied.
// Otherwise the path is that of the per-user copy, which is prepared in the background from the
// one shipped beside the application.
YtDlpUpdater::YtDlpUpdater(QObject *parent)
    : QObject(parent)
{
    if (UnixToolRuntime::enabled()) {
        // Sends checkForUpdate and update to checkUnixTools; this branch returns without starting
        // a preparation.
        m_toolRuntime = true;
        const QString productDir = UnixToolRuntime::paths(UnixToolRuntime::Group::Video).productDir;
        m_ytDlpPath = QDir::toNativeSeparators(productDir + QLatin1Char('/') + YtDlpFileName);
        return;
    }
    const QString shipped = QDir(QCoreApplication::applicationDirPath())
                                .filePath(QStringLiteral("YT-DLP/") + YtDlpFileName);
    // Has to be set before startPreparation, which takes the target of the copy from it.
    m_ytDlpPath = QDir::toNativeSeparators(QDir(ytDlpUserFolder()).filePath(YtDlpFileName));
    startPreparation(shipped);
}

// Takes both paths from the caller and does not ask the tool runtime.
YtDlpUpdater::YtDlpUpdater(const QString &shippedYtDlp, const QString &userYtDlp,
                           QObject *parent)
    : QObject(parent)
    , m_ytDlpPath(QDir::toNativeSeparators(QFileInfo(userYtDlp).absoluteFilePath()))
{
    startPreparation(shippedYtDlp);
}

// A preparation still running finishes on its own: its watcher goes with us.
YtDlpUpdater::~YtDlpUpdater() = default;

// Returns at once: the copy is made on the global thread pool, and finishPreparation runs when the
// watcher reports the end.
void YtDlpUpdater::startPreparation(const QString &shippedYtDlp)
{
    m_preparing = true;
    auto *watcher = new QFutureWatcher<void>(this);
    // Connected before setFuture, so that a task that ends quickly is not missed.
    connect(watcher, &QFutureWatcher<void>::finished, this, [this, watcher] {
        watcher->deleteLater();
        finishPreparation();
    });
    // The task gets copies of both paths and not this object, since it may still run after the
    // updater is gone.
    const QString user = m_ytDlpPath;
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [shippedYtDlp, user] {
        seedUserYtDlp(shippedYtDlp, user);
    }));
    const QFileInfo info(m_ytDlpPath);
    if (!info.exists())
        setStatusText(tr("Preparing yt-dlp..."));
    else if (!info.isFile())
        setStatusText(tr("yt-dlp path is not a file: %1").arg(m_ytDlpPath));
    // Lets a version be shown while the copy is still being prepared.
    const QString cached = readCachedVersion();
    if (!cached.isEmpty())
        setCurrentVersion(cached);
}

// Judges the result by the file at the path, as the task itself returns nothing.
void YtDlpUpdater::finishPreparation()
{
    m_preparing = false;
    const QFileInfo info(m_ytDlpPath);
    // Clears only the preparation message; a text that something else has set meanwhile stays.
    if (info.isFile() && m_statusText == tr("Preparing yt-dlp..."))
        setStatusText(QString());
    else if (info.exists() && !info.isFile())
        setStatusText(tr("yt-dlp path is not a file: %1").arg(m_ytDlpPath));
    else if (!info.exists())
        setStatusText(tr("yt-dlp not found: %1").arg(m_ytDlpPath));
    // Runs the check that was put off. m_preparing is already false here, otherwise checkForUpdate
    // would only put it off again.
    if (m_checkPending) {
        m_checkPending = false;
        checkForUpdate();
    }
}

// On failure it leaves the reason in the status text and clears the busy flag, so callers can
// simply return.
bool YtDlpUpdater::checkYtDlpFile()
{
    const QFileInfo info(m_ytDlpPath);
    if (info.isFile())
        return true;
    setStatusText(info.exists() ? tr("yt-dlp path is not a file: %1").arg(m_ytDlpPath)
                                : tr("yt-dlp not found: %1").arg(m_ytDlpPath));
    setBusy(false);
    return false;
}

// Starts a version check unless one is running. During preparation the request is only remembered.
void YtDlpUpdater::checkForUpdate()
{
    if (m_toolRuntime) {
        checkUnixTools(false);
        return;
    }
    if (m_busy)
        return;
    if (m_preparing) {
        // A flag and not a counter: several requests during the preparation lead to one check.
        m_checkPending = true;
        setUpdating(false);
        setBusy(false);
        setStatusText(tr("Preparing yt-dlp..."));
        return;
    }
    if (!checkYtDlpFile())
        return;
    const QString cached = readCachedVersion();
    if (!cached.isEmpty() && cached != m_currentVersion)
        setCurrentVersion(cached);
    setUpdating(false);
    // Set before the version is fetched, so that another call meanwhile returns at the busy test
    // above.
    setBusy(true);
    setStatusText(tr("Checking yt-dlp..."));
    fetchInstalledVersion();
}

void YtDlpUpdater::update()
{
    if (m_toolRuntime) {
        checkUnixTools(true);
        return;
    }
    // A known latest version is enough to go on, even if it is not newer than the current one.
    // Being busy or offline stops the update in either case.
    if ((!m_updateAvailable && m_latestVersion.isEmpty()) || m_busy || !m_online)
        return;
    if (m_preparing) {
        // Unlike a check, an update asked for during the preparation is not remembered; it has to
        // be requested again.
        setStatusText(tr("Preparing yt-dlp..."));
        return;
    }
    if (!checkYtDlpFile())
        return;
    setUpdating(true);
    setBusy(true);
    setStatusText(tr("Updating yt-dlp..."));
    startSelfUpdate();
}

// Only stores the value: no signal is sent and no check starts. update reads it on its next call.
void YtDlpUpdater::setOnline(bool online)
{
    m_online = online;
}

QString YtDlpUpdater::offlineText()
{
    return tr("Online services are off: the latest version is not looked up");
}

// Derives the flag from the two versions. Without a latest version there is no update; with one,
// an unknown current version counts as outdated.
void YtDlpUpdater::refreshUpdateAvailable()
{
    if (m_latestVersion.isEmpty())
        setUpdateAvailable(false);
    else
        setUpdateAvailable(m_currentVersion.isEmpty()
                           || compareVersions(m_currentVersion, m_latestVersion) < 0);
}

QString YtDlpUpdater::currentVersion() const
{
    return m_currentVersion;
}

QString YtDlpUpdater::latestVersion() const
{
    return m_latestVersion;
}

bool YtDlpUpdater::updateAvailable() const
{
    return m_updateAvailable;
}

bool YtDlpUpdater::busy() const
{
    return m_busy;
}

bool YtDlpUpdater::updating() const
{
    return m_updating;
}

QString YtDlpUpdater::statusText() const
{
    return m_statusText;
}

// The version signal goes out before the flag is refreshed, so a slot connected to it may still
// read the old updateAvailable.
void YtDlpUpdater::setCurrentVersion(const QString &version)
{
    if (m_currentVersion != version) {
        m_currentVersion = version;
        emit currentVersionChanged();
    }
    // Also when unchanged: a failed read may have cleared the flag meanwhile.
    refreshUpdateAvailable();
}

void YtDlpUpdater::setLatestVersion(const QString &version)
{
    if (m_latestVersion != version) {
        m_latestVersion = version;
        emit latestVersionChanged();
    }
    // Also when unchanged: a failed read may have cleared the flag meanwhile.
    refreshUpdateAvailable();
}

// Like the setters below, it emits only on a real change, so setting the same value again does not
// wake listeners.
void YtDlpUpdater::setStatusText(const QString &text)
{
    if (m_statusText == text)
        return;
    m_statusText = text;
    emit statusTextChanged();
}

void YtDlpUpdater::setUpdateAvailable(bool available)
{
    if (m_updateAvailable == available)
        return;
    m_updateAvailable = available;
    emit updateAvailableChanged();
}

void YtDlpUpdater::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

void YtDlpUpdater::setUpdating(bool updating)
{
    if (m_updating == updating)
        return;
    m_updating = updating;
    emit updatingChanged();
}
