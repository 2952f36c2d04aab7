// YtDlpUpdater where the tool runtime is in use: checks and updates go to its
// refresh of the video group.
#include "video/ytdlpupdater.h"

#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

namespace {

// What a refresh reports without its release lookup: the runtime in use, and
// the reason there is no release as its error.
UnixToolRuntime::Result installedOnly(const UnixToolRuntime::Paths &paths,
                                      UnixToolRuntime::Group group, const QString &offline)
{
    UnixToolRuntime::Result result;
    // The offline text travels as an error, so finishUnixTools shows it in place of "Already up to
    // date".
    result.error = offline;
    if (paths.userDir.isEmpty() || paths.productDir.isEmpty())
        return result;
    try {
        result.runtime = UnixToolRuntime::select(paths, group, true);
    } catch (const std::exception &error) {
        // Caught here so that the reason reaches the status text. An exception leaving the worker
        // would be rethrown by result() in the GUI thread.
        result.error = QString::fromUtf8(error.what());
    }
    return result;
}

} // namespace

void YtDlpUpdater::checkUnixTools(bool update)
{
    // One run at a time. An update while offline is dropped without a status, whereas an offline
    // check goes on and reads the installed runtime.
    if (m_busy || (update && !m_online))
        return;
    setBusy(true);
    setUpdating(update);
    setUpdateAvailable(false);
    setStatusText(update ? tr("Updating yt-dlp and Deno...") : tr("Checking yt-dlp and Deno..."));
    using Result = UnixToolRuntime::Result;
    auto *watcher = new QFutureWatcher<Result>(this);
    // Connected before setFuture, so that a run that ends at once is not missed.
    connect(watcher, &QFutureWatcher<Result>::finished, this, [this, watcher, update] {
        watcher->deleteLater();
        finishUnixTools(watcher->result(), update);
    });
    const auto group = UnixToolRuntime::Group::Video;
    // Everything the worker needs is copied here in the GUI thread. The lambda does not capture
    // this, so it never touches the object's members from the pool.
    const UnixToolRuntime::Paths paths = UnixToolRuntime::paths(group);
    const bool online = m_online;
    const QString offline = offlineText();
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(),
                                         [paths, group, update, online, offline] {
        return online ? UnixToolRuntime::refresh(paths, group, update)
                      : installedOnly(paths, group, offline);
    }));
}

void YtDlpUpdater::finishUnixTools(const UnixToolRuntime::Result &result, bool update)
{
    m_ytDlpPath = result.runtime.executable;
    setCurrentVersion(UnixToolRuntime::describe(result.runtime.versions));
    setLatestVersion(UnixToolRuntime::describe(result.release.versions));
    // Set after both versions, so that the refresh's own verdict is the value that remains.
    setUpdateAvailable(result.updateAvailable);
    // An error outranks the other texts, yet the path and versions above are taken over even then.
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
