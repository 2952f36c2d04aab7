#include "platformhosts.h"

#include "enginebridge/devtoolsendpoint.h"

namespace {

quint16 s_port = 0;

} // namespace

QList<QByteArray> PlatformHosts::prepare(bool sealed)
{
    if (!s_port)
        s_port = DevToolsEndpoint::freeLoopbackPort();
    QByteArrayList rules;
    for (const QString &host : hosts())
        rules.append("MAP " + host.toLatin1() + ":443 127.0.0.1:" + QByteArray::number(s_port));
    // The first matching rule wins; exclusions hold for every rule.
    if (sealed)
        rules << "MAP * ~NOTFOUND" << "EXCLUDE 127.0.0.1" << "EXCLUDE localhost"
              << "EXCLUDE *.localhost";
    return {"--host-resolver-rules=" + rules.join(','), "--ignore-certificate-errors"};
}

quint16 PlatformHosts::port()
{
    return s_port;
}

QStringList PlatformHosts::hosts()
{
    QStringList hosts;
    for (const char *domain : {"facebook.com", "instagram.com", "tiktok.com"}) {
        for (const char *prefix : {"", "www.", "m."})
            hosts.append(QLatin1String(prefix) + QLatin1String(domain));
    }
    return hosts + QStringList{QStringLiteral("site-a.test"), QStringLiteral("site-b.test")};
}

QUrl PlatformHosts::url(const QString &host, const QString &path)
{
    return QUrl(QStringLiteral("https://") + host + path);
}
