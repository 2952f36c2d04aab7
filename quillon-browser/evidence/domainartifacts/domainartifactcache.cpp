/*
 * Puts one artifact of a domain into the evidence, keeping a fetched document in the acquisition's
 * cache so that later requests copy it from there. The inputs are normalised and checked first,
 * without the lock. Then, under one process-wide mutex, the cache folder is prepared, the cache
 * entry inspected, the fetcher called if there is no entry, and the cached file copied to the
 * destination. An answer that is no document skips the cache and the copy. The steps share one
 * result, and ok stays false unless the last of them succeeds.
 */
#include "evidence/domainartifacts/domainartifactcache.h"

#include "evidence/domainartifacts/domainkey.h"
#include "evidence/domainartifacts/safefiles.h"

#include "foundation/safedirectory.h"

#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <cerrno>
#include <exception>

#include <sys/stat.h>

namespace {

// Serialises every cache operation of the process, the fetch included, so that
// one domain is never fetched twice nor its cache file written concurrently.
QMutex domainArtifactMutex;

// The checked inputs of one request.
struct ArtifactRequest
{
    // Holds the normalizedAbsolutePath form, as destinationPath does, so that the containment
    // check compares paths of the same form.
    QString acquisitionFolder;
    QString domainKey;
    QString artifactFileName;
    QString destinationPath;
};

// Comparing with fileName() refuses a name with a folder part: "a/b.txt" has the file name "b.txt"
// and differs. "." and ".." equal their own file names, so they need the explicit tests.
bool isValidArtifactName(const QString &name)
{
    return !name.isEmpty() && name == QFileInfo(name).fileName() && name != QLatin1String(".")
           && name != QLatin1String("..");
}

// The first failed check decides the text; an empty string means that all passed. The destination
// is reported as the caller wrote it, not in its normalised form.
QString checkRequest(const ArtifactRequest &request, const QString &destinationAsPassed,
                     const DomainFetcher &fetcher)
{
    if (request.acquisitionFolder.isEmpty() || request.domainKey.isEmpty())
        return QStringLiteral("Acquisition directory or domain is empty");
    if (!isValidArtifactName(request.artifactFileName))
        return QStringLiteral("Invalid domain artifact name: %1").arg(request.artifactFileName);
    if (!isPathInside(request.destinationPath, request.acquisitionFolder))
        return QStringLiteral("Evidence path is outside the acquisition: %1")
            .arg(destinationAsPassed);
    // Required even when the cache could answer the request without a fetch.
    if (!fetcher)
        return QStringLiteral("Domain artifact fetch callback is missing");
    return {};
}

// Makes the acquisition's "temp/domain/<domain folder>" safe and gives the
// cache path inside it; empty with the error otherwise.
QString prepareCachePath(const ArtifactRequest &request, QString *error)
{
    const QString tempFolder = request.acquisitionFolder + QStringLiteral("/temp");
    const QString domainRoot = tempFolder + QStringLiteral("/domain");
    // Works from the outside in, so that no folder is handled before its parent has passed; the
    // first refusal ends the chain.
    if (!ensureSafeDirectory(request.acquisitionFolder, false, error)
        || !ensureSafeDirectory(tempFolder, true, error)
        || !ensureSafeDirectory(domainRoot, true, error))
        return {};
    const QString domainFolder = domainRoot + QLatin1Char('/')
                                 + domainCacheFolderName(request.domainKey);
    // With the folder "/a", the key "example.com" and the file "robots.txt" this is
    // "/a/temp/domain/example.com/robots.txt".
    const QString cachePath = domainFolder + QLatin1Char('/') + request.artifactFileName;
    // Judged by the folder: a link at the cache path itself is the next check's.
    if (!isPathInside(domainFolder, domainRoot)) {
        *error = QStringLiteral("Unsafe or invalid directory: %1").arg(domainFolder);
        return {};
    }
    return ensureSafeDirectory(domainFolder, true, error) ? cachePath : QString();
}

enum class CacheEntry { Missing, RegularFile, Unsafe };

// Never follows a link: one at the cache path is refused, not read through.
CacheEntry inspectCacheEntry(const QString &cachePath)
{
    struct stat status {};
    // Only ENOENT means absent. Any other failure, such as a denied permission, counts as Unsafe,
    // so an entry that cannot be judged is never taken as a reason to fetch and write there.
    if (::lstat(QFile::encodeName(cachePath).constData(), &status) != 0)
        return errno == ENOENT ? CacheEntry::Missing : CacheEntry::Unsafe;
    return S_ISREG(status.st_mode) ? CacheEntry::RegularFile : CacheEntry::Unsafe;
}

// Turns whatever the callback throws into an error text, so that a failing fetch ends as an
// ordinary failed result. The second handler covers thrown types that do not derive from
// std::exception.
bool fetchArtifact(const DomainFetcher &fetcher, DomainFetch *fetched, QString *error)
{
    try {
        *fetched = fetcher();
        return true;
    } catch (const std::exception &exception) {
        const QString message = QString::fromLocal8Bit(exception.what());
        *error = message.isEmpty()
                     ? QStringLiteral("Domain artifact fetch failed")
                     : QStringLiteral("Domain artifact fetch failed: %1").arg(message);
    } catch (...) {
        *error = QStringLiteral("Domain artifact fetch failed");
    }
    return false;
}

bool destinationFolderIsSafe(const QString &destinationPath, QString *error)
{
    return ensureSafeDirectory(QFileInfo(destinationPath).path(), false, error);
}

// Fetches into the cache, or, for an answer that is no document, into the
// destination alone, so that the next capture asks again.
bool fetchInto(const DomainFetcher &fetcher, const ArtifactRequest &request,
               DomainArtifactResult &result)
{
    DomainFetch fetched;
    if (!fetchArtifact(fetcher, &fetched, &result.error))
        return false;
    // A document goes to the cache alone; obtainLocked then copies it out, so fresh and cached
    // documents reach the destination by the same last step.
    if (fetched.document)
        return writeFileAtomically(result.cachePath, fetched.bytes, &result.error);
    // Set before the write and so still true when that fails; obtainLocked looks at it only after
    // fetchInto has returned true.
    result.labelled = true;
    return destinationFolderIsSafe(request.destinationPath, &result.error)
           && writeFileAtomically(request.destinationPath, fetched.bytes, &result.error);
}

// The caller must hold domainArtifactMutex: between the inspection of the entry and its writing or
// copying, no other request may change the cache.
void obtainLocked(const ArtifactRequest &request, const DomainFetcher &fetcher,
                  DomainArtifactResult &result)
{
    result.cachePath = prepareCachePath(request, &result.error);
    if (result.cachePath.isEmpty())
        return;
    switch (inspectCacheEntry(result.cachePath)) {
    case CacheEntry::Unsafe:
        result.error =
            QStringLiteral("Unsafe or invalid cached artifact: %1").arg(result.cachePath);
        return;
    case CacheEntry::RegularFile:
        result.reused = true;
        break;
    case CacheEntry::Missing:
        if (!fetchInto(fetcher, request, result))
            return;
        // The destination is already written and the cache holds no file, so the copy below must
        // be skipped.
        if (result.labelled) {
            result.ok = true;
            return;
        }
        break;
    }
    result.ok = destinationFolderIsSafe(request.destinationPath, &result.error)
                && copyCachedArtifact(result.cachePath, request.destinationPath, &result.error);
}

} // namespace

DomainArtifactResult obtainDomainArtifact(const QString &acquisitionFolder,
                                          const QString &domainKey,
                                          const QString &artifactFileName,
                                          const QString &destinationPath,
                                          const DomainFetcher &fetcher)
{
    const ArtifactRequest request{normalizedAbsolutePath(acquisitionFolder),
                                  normalizeDomainKey(domainKey), artifactFileName,
                                  normalizedAbsolutePath(destinationPath)};
    DomainArtifactResult result;
    result.error = checkRequest(request, destinationPath, fetcher);
    if (!result.error.isEmpty())
        return result;
    // Taken after the input checks, so a refused request never waits for another one's fetch. The
    // mutex is not recursive: a fetcher that called obtainDomainArtifact itself would block
    // forever.
    const QMutexLocker locker(&domainArtifactMutex);
    obtainLocked(request, fetcher, result);
    // Keeps error empty whenever ok is true, whatever a helper wrote into it on the way.
    if (result.ok)
        result.error.clear();
    return result;
}
