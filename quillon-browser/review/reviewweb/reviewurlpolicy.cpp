#include "review/reviewweb/reviewurlpolicy.h"

#include "foundation/pathidentity.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace {

// The PDF viewer is an extension of the engine: its pages and resources come
// from these schemes, never from the network.
bool isEngineScheme(const QString &scheme)
{
    return scheme == QLatin1String("chrome") || scheme == QLatin1String("chrome-extension");
}

bool isInline(const QUrl &url)
{
    return url.scheme() == QLatin1String("data")
           || url.toString(QUrl::FullyEncoded) == QLatin1String("about:blank");
}

// The controller names a copy after the SHA-256 of its source, in lower case.
bool isPreviewCopyName(const QString &name)
{
    static const QRegularExpression copyName(QStringLiteral("^[0-9a-f]{64}\\.txt$"));
    return copyName.match(name).hasMatch();
}

} // namespace

ReviewUrlPolicy::ReviewUrlPolicy(const QString &acquisitionFolder, const QString &reportFile,
                                 const QString &previewFolder)
    : m_acquisitionFolder(acquisitionFolder)
    , m_reportFile(reportFile)
    , m_previewFolder(previewFolder)
{
}

bool ReviewUrlPolicy::allows(const QUrl &url, QWebEngineUrlRequestInfo::ResourceType type) const
{
    if (isInline(url) || isEngineScheme(url.scheme()))
        return true;
    // A file with a host would be a share of another machine.
    if (!url.isLocalFile() || !url.host().isEmpty())
        return false;
    return type == QWebEngineUrlRequestInfo::ResourceTypeMainFrame
           && allowsPage(url.toLocalFile());
}

bool ReviewUrlPolicy::allowsPage(const QString &path) const
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return false;
    return isReport(path) || isPreviewCopy(path) || isAcquisitionFile(path);
}

QString ReviewUrlPolicy::acquisitionFolder() const
{
    return m_acquisitionFolder;
}

QString ReviewUrlPolicy::reportFile() const
{
    return m_reportFile;
}

QString ReviewUrlPolicy::previewFolder() const
{
    return m_previewFolder;
}

// A missing file inside still reaches the engine, which shows its own error
// page; a folder would show a listing of names.
bool ReviewUrlPolicy::isAcquisitionFile(const QString &path) const
{
    return !QFileInfo(path).isDir() && isPathInsideRoot(path, m_acquisitionFolder);
}

// A report that is missing is asked for by its own name, so that the view
// shows the engine's page for a missing file.
bool ReviewUrlPolicy::isReport(const QString &path) const
{
    if (m_reportFile.isEmpty())
        return false;
    if (isSameFile(path, m_reportFile))
        return true;
    return !QFileInfo::exists(path) && !QFileInfo(path).isSymLink()
           && QDir::cleanPath(path) == QDir::cleanPath(m_reportFile);
}

// Directly in the folder, under its own name: not a link that the engine
// would follow elsewhere.
bool ReviewUrlPolicy::isPreviewCopy(const QString &path) const
{
    const QFileInfo file(path);
    return !m_previewFolder.isEmpty() && isPreviewCopyName(file.fileName()) && !file.isSymLink()
           && file.isFile() && isSameFile(file.path(), m_previewFolder);
}
