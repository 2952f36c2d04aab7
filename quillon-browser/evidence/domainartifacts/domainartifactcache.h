#pragma once

#include "evidence/domainartifacts/domainfetch.h"

#include <QString>

// The outcome of one domain-artifact request.
struct DomainArtifactResult
{
    bool ok = false;     // the destination file was written
    bool reused = false; // copied from the cache without a fetch
    // Fetched, but not the site's document: written to the destination only.
    bool labelled = false;
    QString cachePath;   // set as soon as it is known
    QString error;       // why ok is false
};

// Writes the artifact of the domain to destinationPath: a copy of the cached
// file "temp/domain/<domain folder>/<artifactFileName>" of the acquisition,
// fetched and cached first when missing. A fetch that brings no document is
// written to the destination and not cached. Serialised process-wide, the
// fetch included. Refuses symbolic links at every cache step.
DomainArtifactResult obtainDomainArtifact(const QString &acquisitionFolder,
                                          const QString &domainKey,
                                          const QString &artifactFileName,
                                          const QString &destinationPath,
                                          const DomainFetcher &fetcher);
