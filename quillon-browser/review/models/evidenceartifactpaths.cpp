/*
 * Turns the file path stored with an evidence row into a path below the row's own folder, and into
 * the name the file is shown under. acquisitionRelativeEvidencePath works on text alone and does
 * not touch the disk; evidenceArtifactDisplayName builds on it, resolves the result beside the
 * database and returns the fallback name at the first check that fails.
 */
#include "review/models/evidenceartifactpaths.h"

#include "evidence/downloadsummaries/downloadedfiledisplayname.h"
#include "review/models/reviewpaths.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

const QChar Slash = QLatin1Char('/');
const QChar Nul = QChar(0);

bool failWith(QString *error, const char *message)
{
    *error = QString::fromLatin1(message);
    return false;
}

// Expects a path already put through QDir::cleanPath, which folds inner ".." steps: "a/../../b"
// arrives as "../b" and is refused. The colon test also catches "C:x", which isDrivePath lets
// through for want of a slash.
bool escapesFolder(const QString &cleaned)
{
    return cleaned.isEmpty() || cleaned == QLatin1String(".") || cleaned == QLatin1String("..")
           || cleaned.startsWith(QLatin1String("../")) || cleaned.contains(QLatin1String("/../"))
           || cleaned.contains(QLatin1Char(':'));
}

bool isDrivePath(const QString &path)
{
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:/"));
    return path.startsWith(QLatin1String("//")) || drive.match(path).hasMatch();
}

} // namespace

QVariantMap defaultPreviewResult(const QString &stableId)
{
    return {{QStringLiteral("stableId"), stableId},
            {QStringLiteral("available"), false},
            {QStringLiteral("kind"), QStringLiteral("none")},
            {QStringLiteral("mimeType"), QString()},
            {QStringLiteral("dataUrl"), QString()},
            {QStringLiteral("text"), QString()},
            {QStringLiteral("fileName"), QString()},
            {QStringLiteral("byteCount"), qint64(0)},
            {QStringLiteral("returnedByteCount"), qint64(0)},
            {QStringLiteral("truncated"), false},
            {QStringLiteral("integrity"), QStringLiteral("unverified")},
            {QStringLiteral("error"), QString()}};
}

bool isValidEvidenceFolderName(const QString &evidenceId)
{
    if (evidenceId.isEmpty() || evidenceId == QLatin1String(".")
        || evidenceId == QLatin1String(".."))
        return false;
    for (const QChar c : evidenceId) {
        if (c == Slash || c == QLatin1Char('\\') || c == QLatin1Char(':') || c == Nul)
            return false;
    }
    return true;
}

bool acquisitionRelativeEvidencePath(const QString &filePath, const QString &evidenceId,
                                     QString *relativePath, QString *error)
{
    relativePath->clear();
    if (!isValidEvidenceFolderName(evidenceId))
        return failWith(error, "Evidence preview has an invalid evidence identifier");
    QString path = filePath.trimmed();
    path.replace(QLatin1Char('\\'), Slash);
    if (path.isEmpty() || path.contains(Nul))
        return failWith(error, "Evidence preview file path is empty or invalid");
    // This has to run before the leading slashes are dropped, or the network path "//server/x"
    // would pass as the relative path "server/x". Backslashes are already slashes here, so both
    // spellings are caught.
    if (isDrivePath(path))
        return failWith(error, "Evidence preview file path is not acquisition-relative");
    // A single leading slash is tolerated: "/Evidences/E1/a.png" counts as relative to the
    // acquisition.
    qsizetype leading = 0;
    while (leading < path.size() && path.at(leading) == Slash)
        ++leading;
    const QString cleaned = QDir::cleanPath(path.mid(leading));
    if (escapesFolder(cleaned))
        return failWith(error, "Evidence preview file path escapes its evidence directory");
    // The closing slash keeps "Evidences/E10/x" from matching the id "E1", and refuses the
    // evidence folder itself, since cleanPath removes a final slash. For "E1", the stored
    // "evidences\e1\a.png" becomes "Evidences/E1/a.png".
    const QString prefix = QStringLiteral("Evidences/%1/").arg(evidenceId);
    // The stored spelling of the folder may differ in case; the row's id names it.
    if (!cleaned.startsWith(prefix, Qt::CaseInsensitive))
        return failWith(error,
                        "Evidence preview file path does not match its evidence identifier");
    *relativePath = prefix + cleaned.mid(prefix.size());
    return true;
}

QString evidenceArtifactDisplayName(const QString &databasePath, const QString &filePath,
                                    const QString &evidenceId, const QString &fallbackName)
{
    QString relativePath;
    QString error;
    if (!acquisitionRelativeEvidencePath(filePath, evidenceId, &relativePath, &error))
        return fallbackName;
    // The database's folder is resolved first so that both sides of the prefix test below are
    // canonical; otherwise a link above the acquisition would make each file seem to lie outside.
    const QString root = QFileInfo(QFileInfo(databasePath).absolutePath()).canonicalFilePath();
    if (root.isEmpty())
        return fallbackName;
    const QString candidate = root + Slash + relativePath;
    const QString canonical = QFileInfo(candidate).canonicalFilePath();
    // The canonical path is empty for a missing file. The link test looks at candidate because
    // canonical already has its links resolved and could not show one.
    if (canonical.isEmpty() || QFileInfo(candidate).isSymLink()
        || !canonical.startsWith(root + Slash))
        return fallbackName;
    return downloadedFileDisplayName(canonical, fallbackName);
}

bool isPathWithinRoot(const QString &path, const QString &root)
{
    // Cleaning works on the text only and resolves no links, so the answer is about the spelling
    // of the two paths, not their place on disk.
    return isWithinFolder(QDir::cleanPath(path), QDir::cleanPath(root));
}
