// The one entry point for checking for a newer release and installing it.

#include "toolruntime/unixtoolruntime.h"

#include <exception>

namespace {

constexpr qint64 AssetLimit = 268435456;

} // namespace

// What was found before a failure stays in the result: a failed lookup still
// reports the runtime in use, a failed update also the release it was after.
UnixToolRuntime::Result UnixToolRuntime::refresh(const Paths &paths, Group group,
                                                 bool installUpdate)
{
    Result result;
    try {
        if (paths.userDir.isEmpty() || paths.productDir.isEmpty())
            fail(QStringLiteral("Product runtime paths are not initialized"));
        result.runtime = select(paths, group, true);
        result.release = latest(group, paths.platform);
        result.updateAvailable = needsUpdate(result.runtime, result.release);
        if (installUpdate && result.updateAvailable) {
            QList<QByteArray> files;
            for (const Release::Asset &asset : std::as_const(result.release.assets))
                files.append(download(QUrl(asset.url), AssetLimit));
            result.runtime = install(paths, result.release, files);
            result.updateAvailable = false;
        }
    } catch (const std::exception &error) {
        result.error = QString::fromUtf8(error.what());
    }
    return result;
}
