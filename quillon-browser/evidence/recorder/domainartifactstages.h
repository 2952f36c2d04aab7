#pragma once

#include "evidence/domainartifacts/domainfetch.h"

#include <QString>

class FinalizationRun;

// Writes one domain artifact of the capture's domain to destinationPath
// through the acquisition's cache (fetched only when not cached yet). False,
// with the finalisation stopped by reportDomainArtifactFailure, when it could
// not be saved.
bool saveDomainArtifact(FinalizationRun &run, const QString &label,
                        const QString &artifactFileName, const QString &destinationPath,
                        const DomainFetcher &fetcher);
// Stops the finalisation for the artifact of label and tells the
// investigator why (the message box after the run).
void reportDomainArtifactFailure(FinalizationRun &run, const QString &label,
                                 const QString &error);

// The WHOIS record (when the configuration asks for it), robots.txt and the
// sitemap of the capture's site, each recorded as evidence. False when they
// stopped the finalisation.
bool runDomainArtifactStages(FinalizationRun &run);
