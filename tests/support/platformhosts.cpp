/*
 * Routes a fixed list of host names to one loopback port and builds the engine switches for it.
 * prepare() takes the port and keeps it in a process-wide holder; port() and listen() read the
 * same holder, so the rules and the server agree on the number.
 */
#include "platformhosts.h"

#include "heldport.h"
#include "localhttpserver.h"

#include <QByteArrayList>
#include <QtGlobal>

#include <memory>

namespace {

std::unique_ptr<HeldPort> s_held;

} // namespace

QList<QByteArray> PlatformHosts::prepare(bool sealed)
{
    // Later calls keep the first port, because rules already handed to the engine name it.
    if (!s_held)
        s_held = std::make_unique<HeldPort>();
    QByteArrayList rules;
    for (const QString &host : hosts())
        rules.append("MAP " + host.toLatin1() + ":443 127.0.0.1:" + QByteArray::number(port()));
    // The first matching rule wins; exclusions hold for every rule.
    if (sealed)
        rules << "MAP * ~NOTFOUND" << "EXCLUDE 127.0.0.1" << "EXCLUDE localhost"
              << "EXCLUDE *.localhost";
    return {"--host-resolver-rules=" + rules.join(','), "--ignore-certificate-errors"};
}

void PlatformHosts::prepareEnvironment(bool sealed)
{
    QByteArrayList flags{qgetenv("QTWEBENGINE_CHROMIUM_FLAGS")};
    // Flags already in the environment stay in front; when there are none, the first entry is
    // empty and trimmed() drops the blank it leaves.
    for (const QByteArray &flag : prepare(sealed))
        flags.append('"' + flag + '"');
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.join(' ').trimmed());
}

quint16 PlatformHosts::port()
{
    return s_held ? s_held->port() : 0;
}

bool PlatformHosts::listen(LocalHttpServer &server)
{
    return s_held && server.listenTls(*s_held);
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
