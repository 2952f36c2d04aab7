/*
 * Maps provider keys to the archive enum and gives each archive's display name, replay prefix and
 * host check. The two lookups by enum test for the Portuguese archive and answer any other value
 * with the Wayback Machine's data, so a further enumerator needs its own branch in both, or it
 * would get the Wayback name and prefix.
 */
#include "webarchiveprovider.h"

#include "archivehost.h"

#include "foundation/systemvars.h"

bool parseProviderId(const QString &key, WebArchiveProvider &provider)
{
    const QString id = key.trimmed().toLower();
    if (id == QLatin1String("wayback")) {
        provider = WebArchiveProvider::Wayback;
        return true;
    }
    if (id == QLatin1String("portuguese-archive") || id == QLatin1String("portuguese")) {
        provider = WebArchiveProvider::PortugueseArchive;
        return true;
    }
    return false;
}

QString webArchiveDisplayName(WebArchiveProvider provider)
{
    if (provider == WebArchiveProvider::PortugueseArchive)
        return SystemVars::GetInstance()->portugueseArchiveDisplayName;
    return QStringLiteral("Wayback Machine");
}

QString webArchiveReplayPrefix(WebArchiveProvider provider)
{
    if (provider == WebArchiveProvider::PortugueseArchive)
        return ArchiveHost::portugueseArchive().address(QStringLiteral("/noFrame/replay/"));
    return ArchiveHost::wayback().address(QStringLiteral("/web/"));
}

bool isPortugueseArchiveHost(const QString &host)
{
    return ArchiveHost::portugueseArchive().hasName(host, true);
}
