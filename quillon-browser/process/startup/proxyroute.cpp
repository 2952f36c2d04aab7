#include "proxyroute.h"

#include "foundation/filesystemutil.h"
#include "foundation/networkutil.h"
#include "foundation/torsettings.h"
#include "session/sessioninfo.h"

#include <QJsonDocument>

ProxyRoute::ProxyRoute(Kind kind, std::unique_ptr<Proxy> proxy)
    : m_kind(kind), m_proxy(std::move(proxy))
{
}

ProxyRoute ProxyRoute::choose(const Sources &sources)
{
    if (sources.i2pEnabled) {
        auto gate = std::make_unique<Proxy>(sources.i2pGate.hostName(),
                                            QString::number(sources.i2pGate.port()));
        gate->setType(QStringLiteral("HTTP"));
        return ProxyRoute(Kind::I2p, std::move(gate));
    }
    if (sources.hostedWorkspace)
        return ProxyRoute(Kind::HostedWorkspace, fromProxyMember(SessionInfo::getKasmConfig()));
    if (sources.automated) {
        const QJsonObject automation =
            QJsonDocument::fromJson(FileSystemUtil::readFile(sources.automationFile)).object();
        return ProxyRoute(Kind::Automation, fromProxyMember(automation));
    }
    const QJsonObject configuration =
        sources.configJson.value(QStringLiteral("configuration")).toObject();
    if (sources.torEnabled) {
        const TorSettings tor = TorSettings::fromConfiguration(configuration);
        return ProxyRoute(Kind::Tor, std::make_unique<Proxy>(QString::fromLatin1(TorSettings::Host),
                                                             QString::number(tor.port)));
    }
    return ProxyRoute(Kind::Configured, fromProxyMember(configuration));
}

bool ProxyRoute::throughProxy(const Sources &sources)
{
    if (sources.i2pEnabled)
        return true;
    const ProxyRoute route = choose(sources);
    return route.proxy() && route.proxy()->enabled();
}

std::unique_ptr<Proxy> ProxyRoute::fromProxyMember(const QJsonObject &holder)
{
    return std::make_unique<Proxy>(holder.value(QStringLiteral("proxy")).toObject());
}

ProxyRoute::Kind ProxyRoute::kind() const
{
    return m_kind;
}

Proxy *ProxyRoute::proxy() const
{
    return m_proxy.get();
}

void ProxyRoute::install() const
{
    NetworkUtil::SetProxy(m_proxy.get(), false);
}

QString ProxyRoute::label(bool torEnabled) const
{
    if (m_kind == Kind::I2p)
        return QStringLiteral("I2P");
    if (torEnabled)
        return QStringLiteral("Tor");
    if (m_proxy->typeAsProxyTypeEnum() == QNetworkProxy::HttpProxy)
        return QStringLiteral("HTTP");
    return QStringLiteral("SOCKS5");
}

bool ProxyRoute::needsStartupWindow(const Sources &sources, bool isWeb) const
{
    return !sources.hostedWorkspace && !sources.automated && isWeb
           && (m_kind == Kind::I2p || sources.torEnabled || m_proxy->enabled());
}
