/*
 * Answers every request with the same error text, never calling the fetcher and writing nothing.
 */
#include "domainartifactcache.h"

DomainArtifactResult obtainDomainArtifact(const QString &, const QString &, const QString &,
                                          const QString &, const DomainFetcher &)
{
    DomainArtifactResult result;
    result.error = QStringLiteral("Domain artifacts are not built yet");
    return result;
}
