/*
 * Lists the files of one evidence as sorted rows, gathered from three sources in turn: the known
 * files given to the constructor, a walk of the evidence folder, and the package files beside that
 * folder. Every row is made by appendFileRow, which applies EvidenceArea's path check and gives a
 * path one row at most. The sources share the listed paths and the folders already proven, while
 * the known paths are kept for sortRows to put known media first. A shared flag is checked
 * throughout, and run returns an empty result when it finds the flag set.
 */
#include "review/models/evidencefilescan.h"

#include "review/models/evidencereviewmodel.h"
#include "review/models/reviewpaths.h"

#include "evidence/downloadsummaries/downloadedfiledisplayname.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QUrl>

#include <algorithm>

#include <unistd.h>

namespace {

const QString SocialMediaPrefix = QStringLiteral("social-media-");

// The table is built on first use, and the language runs that step once even with several threads.
// Its keys are lower case and have no dot, so a suffix must be lowered before the lookup, as
// fileKind does.
const QHash<QString, QString> &kindsBySuffix()
{
    static const QHash<QString, QString> kinds = [] {
        QHash<QString, QString> table;
        const auto add = [&table](const char *kind, const QStringList &suffixes) {
            for (const QString &suffix : suffixes)
                table.insert(suffix, QLatin1String(kind));
        };
        add("image", {"png", "jpg", "jpeg", "webp", "gif", "bmp", "tif", "tiff", "ico"});
        add("video", {"mp4", "webm", "mkv", "avi", "mov", "m4v", "mpeg", "mpg", "wmv", "ts",
                      "m2ts"});
        add("pdf", {"pdf"});
        add("mhtml", {"mhtml", "mht"});
        add("text", {"json", "har", "csv", "xml", "html", "htm", "txt", "log", "eml", "js", "css",
                     "srt", "vtt", "md", "svg"});
        return table;
    }();
    return kinds;
}

bool isDrivePath(const QString &path)
{
    return path.size() >= 2 && path.at(0).isLetter() && path.at(1) == QLatin1Char(':');
}

// Lower groups are listed first. Being a known file matters only for images and videos: a known
// "a.png" gets 0 and any other image 1, but "a.txt" gets 3 either way. MHTML files share group 4
// with the unsupported ones.
int fileGroup(const QString &kind, bool own)
{
    if (kind == QLatin1String("image") || kind == QLatin1String("video"))
        return own ? 0 : 1;
    if (kind == QLatin1String("pdf"))
        return 2;
    return kind == QLatin1String("text") ? 3 : 4;
}

} // namespace

EvidenceFileScan::EvidenceFileScan(const QString &acquisitionFolder, const QString &evidenceId,
                                   const QStringList &knownFiles,
                                   std::shared_ptr<std::atomic_bool> cancelled)
    : m_area(acquisitionFolder, evidenceId)
    , m_knownFiles(knownFiles)
    , m_cancelled(std::move(cancelled))
{
}

EvidenceFileScan::Result EvidenceFileScan::run()
{
    Result result;
    listKnownFiles();
    if (cancelled())
        return {};
    // An absent folder does not end the run: the message is stored and the package files are still
    // listed after it.
    if (!walkEvidenceFolder())
        result.errorText = EvidenceReviewModel::tr(
            "The unpacked evidence folder is not available. Only known files and existing "
            "package metadata can be listed.");
    if (cancelled())
        return {};
    listPackageFiles();
    if (cancelled())
        return {};
    sortRows();
    result.fileRows.reserve(m_rows.size());
    for (const ListedRow &listed : std::as_const(m_rows))
        result.fileRows.append(listed.row);
    return result;
}

QString EvidenceFileScan::resolveKnownPath(const QString &storedPath,
                                           const QString &acquisitionFolder)
{
    QString path = storedPath;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.isEmpty())
        return {};
    // Tested before the URL parsing, because QUrl would read the letter in "C:/x" as a scheme.
    const bool drive = isDrivePath(path);
    if (!drive) {
        const QUrl url(path, QUrl::TolerantMode);
        if (!url.scheme().isEmpty()) {
            // Of all paths with a scheme only local file URLs go on, and one that names a host is
            // refused, as its file would lie on another machine.
            if (!url.isLocalFile() || !url.host().isEmpty())
                return {};
            path = url.toLocalFile().replace(QLatin1Char('\\'), QLatin1Char('/'));
        }
    }
    // Whole segments are compared, so a file named "a..b" is accepted while "x/../y" is refused.
    if (path.startsWith(QLatin1String("//"))
        || path.split(QLatin1Char('/')).contains(QLatin1String("..")))
        return {};
    // A path that starts at "/Evidences/" is meant from the acquisition folder. Without its slash,
    // "/Evidences/E1/a.png" becomes relative and is joined to that folder below.
    if (path.startsWith(QLatin1String("/Evidences/"), Qt::CaseInsensitive))
        path.remove(0, 1);
    // A drive path is kept from being joined, because on systems without drive letters QDir calls
    // "C:/x" relative, and joining would place it inside the acquisition.
    if (!drive && QDir::isRelativePath(path))
        path = acquisitionFolder + QLatin1Char('/') + path;
    path = normalizedReviewPath(path);
    return isWithinFolder(path, acquisitionFolder) ? path : QString();
}

QString EvidenceFileScan::fileKind(const QString &fileName)
{
    // Only the text after the last dot counts: "a.tar.PNG" is an image, while "README" and
    // "archive." are unsupported.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return QStringLiteral("unsupported");
    return kindsBySuffix().value(fileName.mid(dot + 1).toLower(), QStringLiteral("unsupported"));
}

bool EvidenceFileScan::cancelled() const
{
    return m_cancelled->load();
}

void EvidenceFileScan::listKnownFiles()
{
    for (const QString &stored : std::as_const(m_knownFiles)) {
        if (cancelled())
            return;
        const QString path = resolveKnownPath(stored, m_area.acquisitionFolder());
        if (path.isEmpty() || !m_area.isPathAllowed(path))
            continue;
        // The path is remembered even if appendFileRow then makes no row for it; the set only
        // serves the sorting.
        m_ownPaths.insert(path);
        appendFileRow(path, true);
    }
}

// False when the evidence folder is missing or not safe.
bool EvidenceFileScan::walkEvidenceFolder()
{
    const QString root = m_area.evidenceFolder();
    // isDir follows links, so a linked evidence folder passes it and is refused by isSafePath.
    if (!QFileInfo(root).isDir() || !m_area.isSafePath(root, &m_safeFolders))
        return false;
    QStringList stack{root};
    while (!stack.isEmpty() && !cancelled()) {
        const QString folder = stack.takeLast();
        if (!m_area.isSafePath(folder, &m_safeFolders))
            continue;
        // Keyed by the canonical path, the visited set keeps a folder from being walked twice, so
        // the walk ends even if the tree were to loop back on itself.
        const QString canonical = normalizedReviewPath(QFileInfo(folder).canonicalFilePath());
        if (!isWithinFolder(canonical, root) || m_visitedFolders.contains(canonical))
            continue;
        m_visitedFolders.insert(canonical);
        // By name: a download and its summary come one after the other and
        // share one cache entry.
        QStringList names;
        // Hidden and system entries are included, so FIFOs, sockets and broken links turn up here
        // too; appendFileRow drops them.
        QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::System
                                         | QDir::NoDotAndDotDot);
        while (entries.hasNext()) {
            entries.next();
            names << entries.fileName();
        }
        names.sort();
        for (const QString &name : std::as_const(names)) {
            // True, though the walk is cut short: false would mean that the folder is unavailable.
            // run checks the flag itself right after.
            if (cancelled())
                return true;
            // A link or mount point goes no further: a folder is checked when
            // taken from the stack, anything else in appendFileRow.
            const QString path = folder + QLatin1Char('/') + name;
            const PathFacts facts = pathFacts(path);
            if (facts.folder)
                stack.append(path);
            else
                appendFileRow(facts, path, false);
        }
    }
    return true;
}

void EvidenceFileScan::listPackageFiles()
{
    const QString acquisition = m_area.acquisitionFolder();
    const QString package = m_area.packageFolder();
    // Both folders must exist, be neither link nor mount point, and resolve to exactly their own
    // path. If either fails, no package file is listed at all.
    for (const QString &folder : {acquisition, package}) {
        const QFileInfo info(folder);
        if (!info.isDir() || isLinkOrMountPoint(folder)
            || normalizedReviewPath(info.canonicalFilePath()) != folder)
            return;
    }
    const QFileInfoList entries = QDir(package).entryInfoList(
        QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDir::Unsorted);
    for (const QFileInfo &entry : entries) {
        if (cancelled())
            return;
        const QString path = package + QLatin1Char('/') + entry.fileName();
        const PathFacts facts = pathFacts(path);
        // Leaving out links in the listing is not enough, since a single file can be a mount point
        // as well.
        if (facts.regularFile && !facts.mountPoint && m_area.isPackageFile(path))
            appendFileRow(facts, path, false);
    }
}

void EvidenceFileScan::appendFileRow(const QString &path, bool allowMissing)
{
    appendFileRow(pathFacts(path), path, allowMissing);
}

void EvidenceFileScan::appendFileRow(const PathFacts &facts, const QString &path,
                                     bool allowMissing)
{
    // The path check may add folders to m_safeFolders, so later files in the same folder need no
    // new climb.
    if (cancelled() || !m_area.isSafePath(facts, path, &m_safeFolders))
        return;
    // Folders, FIFOs, sockets and devices are no rows.
    if (facts.exists ? !facts.regularFile : !allowMissing)
        return;
    // From here on, a path that does not exist can only be a known file that is gone; it still
    // gets a row, with size 0 and no URL.
    const bool regular = facts.exists;
    // A safe path crosses no link below the resolved acquisition folder: it is
    // its own resolved form, the path it is listed under.
    if (m_listedKeys.contains(path))
        return;
    m_listedKeys.insert(path);
    // A file that exists but cannot be read keeps its row and its sizeBytes, but has an empty URL
    // and shows "Unavailable" as its size.
    const bool available = regular && access(QFile::encodeName(path).constData(), R_OK) == 0;
    const qint64 size = regular ? facts.size : 0;
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    // The extra 1 skips the slash: below "/case", the path "/case/Evidences/E1/a.png" gives
    // "Evidences/E1/a.png".
    const QString relative = path.mid(m_area.acquisitionFolder().size() + 1);
    const QString kind = fileKind(name);
    const QVariantMap row{
        {QStringLiteral("name"), name},
        {QStringLiteral("displayName"), displayName(path, name)},
        {QStringLiteral("relativePath"), relative},
        {QStringLiteral("path"), path},
        {QStringLiteral("url"),
         available ? QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) : QString()},
        {QStringLiteral("kind"), kind},
        {QStringLiteral("sizeDisplay"),
         available ? m_locale.formattedDataSize(size, 2, QLocale::DataSizeIecFormat)
                   : EvidenceReviewModel::tr("Unavailable")},
        {QStringLiteral("sizeBytes"), size},
        {QStringLiteral("available"), available},
    };
    // The folded path is stored with the row so that sorting need not fold it again at each
    // comparison. The group is left for sortRows to set.
    m_rows.append({row, relative, relative.toCaseFolded(), path, kind});
}

QString EvidenceFileScan::displayName(const QString &listedPath, const QString &fileName) const
{
    // A name changed by downloadedFileDisplayName is final; the prefix rules below apply only when
    // the file name comes back as it was.
    QString name = downloadedFileDisplayName(listedPath, fileName);
    if (name != fileName)
        return name;
    const QString prefix = m_area.evidenceId() + QLatin1Char('-');
    // The size test keeps a file named just "E1-" from ending up with an empty name. For the id
    // "E1", "E1-page.png" is shown as "page.png".
    if (name.startsWith(prefix) && name.size() > prefix.size())
        name.remove(0, prefix.size());
    const QString social = m_area.evidenceFolder() + QStringLiteral("/social-metadata");
    // Runs after the id was cut off, so "E1-post.json" below "social-metadata" becomes
    // "social-media-post.json". A name that already has the prefix does not get it twice.
    if (isWithinFolder(listedPath, social) && !name.startsWith(SocialMediaPrefix))
        name.prepend(SocialMediaPrefix);
    return name;
}

void EvidenceFileScan::sortRows()
{
    // The own paths are complete only now.
    for (ListedRow &listed : m_rows)
        listed.group = fileGroup(listed.kind, m_ownPaths.contains(listed.path));
    std::sort(m_rows.begin(), m_rows.end(), [](const ListedRow &a, const ListedRow &b) {
        if (a.group != b.group)
            return a.group < b.group;
        // Paths are compared without case first. The exact spelling decides only between paths
        // such as "a.txt" and "A.txt", where "A.txt" comes first, so the result does not depend on
        // the order in which the rows were gathered; std::sort promises no order for equal rows.
        const int byFolded = QString::compare(a.foldedPath, b.foldedPath);
        return byFolded != 0 ? byFolded < 0 : a.relativePath < b.relativePath;
    });
}
