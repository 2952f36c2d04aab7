/*
 * Recognises Facebook addresses and unpacks the compiled-in yt-dlp plug-in to a folder from which
 * yt-dlp can load it. facebookPluginArguments runs the chain: check the address, read the
 * resource, derive a folder from its content, write the file unless it is already there, and
 * return the options. A step that fails ends the chain with an empty list, so the caller gets
 * either a complete set of options or none.
 */
#include "video/ytdlpfacebookplugin.h"

#include "video/videolog.h"

#include "foundation/checkedsavefile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace {

const QString FacebookDomain = QStringLiteral("facebook.com");
const QString PluginResource = QStringLiteral(":/yt-dlp/sablonet_facebook.py");
const QString PluginFile = QStringLiteral("yt_dlp_plugins/extractor/sablonet_facebook.py");

QByteArray pluginSource()
{
    QFile resource(PluginResource);
    if (!resource.open(QIODevice::ReadOnly)) {
        qCWarning(lcVideo) << "yt-dlp Facebook compatibility plugin resource is unavailable";
        return {};
    }
    const QByteArray source = resource.readAll();
    // An empty resource returns the same empty value as one that cannot be opened, and the caller
    // stops on both.
    if (source.isEmpty())
        qCWarning(lcVideo) << "yt-dlp Facebook compatibility plugin resource is empty";
    return source;
}

QString pluginRoot(const QString &cacheFolder, const QByteArray &source)
{
    QString folder = cacheFolder;
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (folder.isEmpty()) {
        qCWarning(lcVideo) << "yt-dlp Facebook compatibility plugin cache is unavailable";
        return {};
    }
    // The folder is named after the content, so a changed plug-in gets a folder of its own and
    // does not replace a file that a running yt-dlp may be reading.
    const QByteArray digest = QCryptographicHash::hash(source, QCryptographicHash::Sha256);
    // Made absolute, so that the path does not depend on the working directory yt-dlp is started
    // in.
    return QFileInfo(folder).absoluteFilePath() + QStringLiteral("/sablonet-yt-dlp/")
        + QString::fromLatin1(digest.toHex());
}

bool holds(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // The size is compared first, so a file of another length is not read at all. A missing file
    // fails here or on opening.
    return file.size() == bytes.size() && file.open(QIODevice::ReadOnly)
        && file.readAll() == bytes;
}

// Concurrent deployments write the same bytes; the rename keeps readers whole.
bool deploy(const QString &path, const QByteArray &source)
{
    if (holds(path, source))
        return true;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QString error;
    if (CheckedSaveFile::replace(path, source, &error))
        return true;
    qCWarning(lcVideo).noquote() << "yt-dlp Facebook compatibility plugin could not be prepared"
                                 << error;
    return false;
}

} // namespace

bool isFacebookUrl(const QString &url)
{
    const QUrl address(url, QUrl::TolerantMode);
    if (!address.isValid())
        return false;
    const QString scheme = address.scheme();
    // An address without a scheme, such as "facebook.com/x", is refused here.
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        return false;
    const QString host = address.host(QUrl::FullyDecoded).toLower();
    // The dot keeps lookalikes out: "m.facebook.com" matches, "notfacebook.com" does not.
    return host == FacebookDomain || host.endsWith(QLatin1Char('.') + FacebookDomain);
}

QStringList facebookPluginArguments(const QString &url, const QString &cacheFolder)
{
    if (!isFacebookUrl(url))
        return {};
    const QByteArray source = pluginSource();
    if (source.isEmpty())
        return {};
    const QString root = pluginRoot(cacheFolder, source);
    // The file goes into a package folder below the root, because "--plugin-dirs" names the folder
    // that contains packages, not a package itself.
    if (root.isEmpty() || !deploy(facebookPluginPackageFolder(root) + QLatin1Char('/') + PluginFile,
                                  source))
        return {};
    qCDebug(lcVideo) << "yt-dlp Facebook compatibility plugin enabled";
    // The order matters: "--no-plugin-dirs" clears the search folders, including those given
    // before it, and then the root is added. The root must also stay last, since
    // YtDlpPluginLaunch::forUrl reads it from there.
    return {QStringLiteral("--no-plugin-dirs"), QStringLiteral("--plugin-dirs"), root};
}

QString facebookPluginPackageFolder(const QString &pluginRoot)
{
    return pluginRoot + QStringLiteral("/sablonet");
}
