#pragma once

#include "foundation/proxy.h"

#include <QJsonObject>
#include <QNetworkProxy>
#include <QString>

#include <memory>

// The one route every request of an acquisition leaves through, chosen once
// at start-up: the owned I2P router's gate, the hosted workspace's proxy, the
// automation file's proxy, the Tor client of the case manager, or the proxy
// the investigator configured, the first that applies. Tor's SOCKS port is
// the one config.json gives both programs.
class ProxyRoute
{
public:
    enum class Kind { I2p, HostedWorkspace, Automation, Tor, Configured };

    // What the choice reads; filled by main from its configuration.
    struct Sources
    {
        bool i2pEnabled = false;
        QNetworkProxy i2pGate;    // the I2P session's local HTTP gate
        bool hostedWorkspace = false;
        bool automated = false;
        QString automationFile;   // JSON file with an object "proxy"
        bool torEnabled = false;
        QJsonObject configJson;   // config.json; its "configuration" holds "proxy"
    };

    static ProxyRoute choose(const Sources &sources);
    // Whether the route that choose would make leaves through a proxy; known
    // before the application exists (the I2P gate always is one).
    static bool throughProxy(const Sources &sources);

    Kind kind() const;
    Proxy *proxy() const;
    // Makes the route the application proxy when it is enabled; leaves the
    // application proxy alone otherwise.
    void install() const;
    // "I2P", "Tor", "HTTP" or "SOCKS5", as the start-up window shows it.
    QString label(bool torEnabled) const;
    // Whether the investigator sees the start-up window during the check.
    bool needsStartupWindow(const Sources &sources, bool isWeb) const;

private:
    ProxyRoute(Kind kind, std::unique_ptr<Proxy> proxy);

    static std::unique_ptr<Proxy> fromProxyMember(const QJsonObject &holder);

    Kind m_kind;
    std::unique_ptr<Proxy> m_proxy;
};
