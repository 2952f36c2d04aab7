// YtDlpUpdater where the tool runtime is in use: checks and updates go to its
// refresh of the video group.
#include "video/ytdlpupdater.h"

#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

void YtDlpUpdater::checkUnixTools(bool update)
{
    if (m_busy)
        return;
    setBusy(true);
    setUpdating(update);
    setUpdateAvailable(false);
    setStatusText(update ? tr("Updating yt-dlp and Deno...") : tr("Checking yt-dlp and Deno..."));
    using Result = UnixToolRuntime::Result;
    auto *watcher = new QFutureWatcher<Result>(this);
    connect(watcher, &QFutureWatcher<Result>::finished, this, [this, watcher, update] {
        watcher->deleteLater();
        finishUnixTools(watcher->result(), update);
    });
    const auto group = UnixToolRuntime::Group::Video;
    const UnixToolRuntime::Paths paths = UnixToolRuntime::paths(group);
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [paths, group, update] {
        return UnixToolRuntime::refresh(paths, group, update);
    }));
}

void YtDlpUpdater::finishUnixTools(const UnixToolRuntime::Result &result, bool update)
{
    m_ytDlpPath = result.runtime.executable;
    setCurrentVersion(UnixToolRuntime::describe(result.runtime.versions));
    setLatestVersion(UnixToolRuntime::describe(result.release.versions));
    setUpdateAvailable(result.updateAvailable);
    if (!result.error.isEmpty())
        setStatusText(result.error);
    else if (result.updateAvailable)
        setStatusText(tr("Update available"));
    else if (update)
        setStatusText(tr("yt-dlp and Deno are ready. New downloads will use this version."));
    else
        setStatusText(tr("Already up to date"));
    setUpdating(false);
    setBusy(false);
}
