/*
 * Splits a configured host once into a lower-case name and a port for matching URLs, while the
 * addresses it builds use the setting's own text and so keep a given port.
 */
#include "archivehost.h"

#include "foundation/systemvars.h"

#include <QUrl>

namespace {
constexpr int HttpsPort = 443;
}

ArchiveHost::ArchiveHost(const QString &setting)
    : m_setting(setting)
{
    // Read as the authority of an address, so that "[::1]:8443" works too.
    const QUrl probe(QStringLiteral("https://") + setting + QLatin1Char('/'), QUrl::StrictMode);
    m_name = probe.host(QUrl::FullyDecoded).toLower();
    m_port = probe.port(HttpsPort);
}

ArchiveHost ArchiveHost::wayback()
{
    return ArchiveHost(SystemVars::GetInstance()->waybackHost);
}

ArchiveHost ArchiveHost::portugueseArchive()
{
    return ArchiveHost(SystemVars::GetInstance()->portugueseArchiveHost);
}

bool ArchiveHost::hasName(const QString &host, bool withWww) const
{
    // A setting that gives no host name matches nothing, not even a URL with an empty host.
    if (m_name.isEmpty())
        return false;
    if (host.compare(m_name, Qt::CaseInsensitive) == 0)
        return true;
    return withWww && host.compare(QStringLiteral("www.") + m_name, Qt::CaseInsensitive) == 0;
}

bool ArchiveHost::hasPortOf(const QUrl &url) const
{
    // The default holds for any scheme: an http URL without a port also counts as 443.
    return url.port(HttpsPort) == m_port;
}

QString ArchiveHost::address(const QString &path) const
{
    return QStringLiteral("https://") + m_setting + path;
}

QUrl ArchiveHost::request(const QByteArray &path, const QByteArray &query) const
{
    // The path must come already encoded; the "?" is added even when the query is empty.
    return QUrl::fromEncoded("https://" + m_setting.toUtf8() + path + '?' + query,
                             QUrl::StrictMode);
}
