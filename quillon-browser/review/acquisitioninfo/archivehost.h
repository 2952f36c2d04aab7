#pragma once

#include <QByteArray>
#include <QString>

class QUrl;

// One archive service's configured host, "name" or "name:port" (443 when no
// port is given), as the deployment settings name it. A host of a URL is the
// service's only when its port is the configured one as well.
class ArchiveHost
{
public:
    explicit ArchiveHost(const QString &setting);

    static ArchiveHost wayback();
    static ArchiveHost portugueseArchive();

    // The host's name in lower case, without the port.
    QString name() const { return m_name; }
    // The name ignoring case, or with "www." in front when that form is allowed.
    bool hasName(const QString &host, bool withWww = false) const;
    // The URL's port, 443 when it has none, is the configured one.
    bool hasPortOf(const QUrl &url) const;
    // "https://", the configured host and the path.
    QString address(const QString &path) const;
    // The request URL of an encoded path and query, read in strict mode.
    QUrl request(const QByteArray &path, const QByteArray &query) const;

private:
    QString m_setting;
    QString m_name;
    int m_port;
};
