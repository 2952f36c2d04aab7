/*
 * Decides which paths of an unpacked acquisition belong to one evidence, first by text alone and
 * then by looking at the disk. isPathAllowed compares the path with the folders built in the
 * constructor; isSafePath adds a climb from the path up to the acquisition folder, refusing links,
 * mount points and steps that resolve elsewhere. Callers that pass the same safeFolders set for
 * many paths let the climb end early at a folder already proven.
 */
#include "review/models/evidencearea.h"

#include "review/models/reviewpaths.h"

#include <QFileInfo>
#include <QRegularExpression>

EvidenceArea::EvidenceArea(const QString &acquisitionFolder, const QString &evidenceId)
    : m_acquisitionFolder(acquisitionFolder)
    , m_evidenceId(evidenceId)
    , m_evidenceFolder(acquisitionFolder + QStringLiteral("/Evidences/") + evidenceId)
    , m_packageFolder(acquisitionFolder + QStringLiteral("/Evidences"))
{
}

bool EvidenceArea::isSafeEvidenceId(const QString &id)
{
    // The anchored pattern has to cover the whole id. It allows dots, so two dots in a row and a
    // final dot need tests of their own: "a.b" passes, "a..b" and "ab." do not.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("[A-Za-z0-9][A-Za-z0-9._-]{0,255}")));
    return pattern.match(id).hasMatch() && !id.contains(QLatin1String(".."))
           && !id.endsWith(QLatin1Char('.'));
}

QString EvidenceArea::acquisitionFolder() const
{
    return m_acquisitionFolder;
}

QString EvidenceArea::evidenceId() const
{
    return m_evidenceId;
}

QString EvidenceArea::evidenceFolder() const
{
    return m_evidenceFolder;
}

QString EvidenceArea::packageFolder() const
{
    return m_packageFolder;
}

bool EvidenceArea::isPackageFile(const QString &path) const
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0 || path.left(slash) != m_packageFolder)
        return false;
    const QString name = path.mid(slash + 1);
    if (name.compare(m_evidenceId, Qt::CaseInsensitive) == 0)
        return true;
    // The id alone is no sufficient prefix, or "E1" would claim the files of "E10". For "E1",
    // "e1.zip" and "E1-log.txt" belong; "E10.zip" does not, nor does "E1-", which has nothing
    // after the hyphen.
    if (name.size() <= m_evidenceId.size() + 1
        || !name.startsWith(m_evidenceId, Qt::CaseInsensitive))
        return false;
    const QChar next = name.at(m_evidenceId.size());
    return next == QLatin1Char('-') || next == QLatin1Char('.');
}

bool EvidenceArea::isPathAllowed(const QString &path) const
{
    return isWithinFolder(path, m_acquisitionFolder)
           && (!isWithinFolder(path, m_packageFolder) || isWithinFolder(path, m_evidenceFolder)
               || isPackageFile(path));
}

bool EvidenceArea::isSafePath(const QString &path, QSet<QString> *safeFolders) const
{
    return isSafePath(pathFacts(path), path, safeFolders);
}

bool EvidenceArea::isSafePath(const PathFacts &facts, const QString &path,
                              QSet<QString> *safeFolders) const
{
    if (!isPathAllowed(path))
        return false;
    QStringList walked;
    QString current = path;
    for (;;) {
        if (safeFolders && safeFolders->contains(current))
            break;
        // The caller's facts describe the path itself, so only the folders above it are looked up
        // on disk here.
        const PathFacts step = current == path ? facts : pathFacts(current);
        if (step.link || step.mountPoint)
            return false;
        const qsizetype slash = current.lastIndexOf(QLatin1Char('/'));
        const QString parent = slash > 0 ? current.left(slash) : QStringLiteral("/");
        // Below a folder proven safe, an entry that is no link resolves to
        // itself: its path was allowed above.
        const bool resolvesToItself = safeFolders && safeFolders->contains(parent);
        if (!resolvesToItself && step.exists) {
            // Only the path itself must resolve into this evidence's part. The climb also passes
            // through "Evidences", which isPathAllowed refuses, so the folders above need only
            // resolve inside the acquisition.
            const QString canonical = normalizedReviewPath(QFileInfo(current).canonicalFilePath());
            if (!isWithinFolder(canonical, m_acquisitionFolder)
                || (current == path && !isPathAllowed(canonical)))
                return false;
        }
        walked << current;
        if (current == m_acquisitionFolder)
            break;
        if (parent == current || !isWithinFolder(parent, m_acquisitionFolder))
            return false;
        current = parent;
    }
    // Reached only when the whole climb has passed, so a refused path adds no folder to the set.
    if (safeFolders) {
        // The path itself may be a file; only its folders are remembered.
        for (const QString &folder : std::as_const(walked)) {
            if (folder != path || facts.folder)
                safeFolders->insert(folder);
        }
    }
    return true;
}
