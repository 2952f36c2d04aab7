/*
 * Ignores its arguments and returns a value-initialised DomainFetch at once, without any network
 * access.
 */
#include "domainfetchers.h"

DomainFetch fetchRobotsTxt(const QString &)
{
    return {};
}

DomainFetch fetchSitemapXml(const QString &)
{
    return {};
}

DomainFetch fetchWhoisRecord(const QString &, const QString &)
{
    return {};
}
