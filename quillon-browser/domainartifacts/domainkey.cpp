/*
 * Gives a null QString for every key and false from the folder-name check, whatever text is passed
 * in.
 */
#include "domainkey.h"

QString normalizeDomainKey(const QString &)
{
    return {};
}

QString hostKeyOfUrl(const QString &)
{
    return {};
}

QString whoisDomainOfUrl(const QString &)
{
    return {};
}

QString domainKeyOfUrl(const QString &)
{
    return {};
}

bool isSafeDomainFolderName(const QString &)
{
    return false;
}

QString domainCacheFolderName(const QString &)
{
    return {};
}
