#pragma once

#include "evidence/domainartifacts/domainfetch.h"

#include <QString>

// The fetchers of the three domain artifacts. Each blocks the calling thread
// in a local event loop; the HTTP ones go through the application proxy (the
// acquisition's route) and give up after DomainFetchTimeoutMs.

constexpr int DomainFetchTimeoutMs = 1000;

// GET of "/robots.txt" of the page's scheme and host (the scheme's default
// port); nothing is fetched for a page that is not http or https. Only a
// complete 2xx answer of at most 50 MiB is a document; Qt follows redirects
// that are not less safe.
DomainFetch fetchRobotsTxt(const QString &captureUrl);
// The same for "/sitemap.xml".
DomainFetch fetchSitemapXml(const QString &captureUrl);
// The WHOIS service's record of the domain, asked with the session's token;
// "\r" escapes removed and "\n" escapes turned into line feeds, as UTF-8.
DomainFetch fetchWhoisRecord(const QString &whoisDomain, const QString &token);
