#include "isolatedproxy.h"

#include <QCoreApplication>
#include <QDebug>
#include <QQuickWebEngineProfile>
#include <QWebEngineProfile>

namespace {
// Set once a proxy is isolated: the route of the process never changes after.
QNetworkProxy g_isolated(QNetworkProxy::NoProxy);
bool g_hasIsolated = false;

const char *const ProxySwitches[] = {"--proxy-server", "--no-proxy-server", "--proxy-pac-url",
                                     "--proxy-auto-detect", "--proxy-bypass-list",
                                     "--winhttp-proxy-resolver"};

bool sameRoute(const QNetworkProxy &a, const QNetworkProxy &b)
{
    return a.type() == b.type() && a.hostName() == b.hostName() && a.port() == b.port()
           && a.user() == b.user() && a.password() == b.password();
}
} // namespace

bool IsolatedProxy::setIsolatedProxy(QQuickWebEngineProfile *profile, const QNetworkProxy &proxy)
{
    return apply(profile, proxy);
}

bool IsolatedProxy::setIsolatedProxy(QWebEngineProfile *profile, const QNetworkProxy &proxy)
{
    return apply(profile, proxy);
}

QString IsolatedProxy::engineSwitchOverride()
{
    // The engine reads its switches from the application's arguments and from
    // QTWEBENGINE_CHROMIUM_FLAGS; a proxy switch there replaces the application proxy.
    QStringList words = QCoreApplication::arguments();
    words += qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").split(QLatin1Char(' '));
    for (const QString &word : qAsConst(words)) {
        for (const char *proxySwitch : ProxySwitches) {
            if (word == QLatin1String(proxySwitch)
                || word.startsWith(QLatin1String(proxySwitch) + QLatin1Char('=')))
                return word;
        }
    }
    return {};
}

QString IsolatedProxy::refusal(const QNetworkProxy &proxy)
{
    if (proxy.type() != QNetworkProxy::HttpProxy && proxy.type() != QNetworkProxy::Socks5Proxy)
        return QStringLiteral("only an HTTP or SOCKS5 proxy can isolate a profile");
    if (proxy.hostName().isEmpty() || proxy.port() == 0)
        return QStringLiteral("the proxy has no host or port");
    const QString override = engineSwitchOverride();
    if (!override.isEmpty())
        return QStringLiteral("the engine switch %1 replaces the application proxy").arg(override);
    if (g_hasIsolated && !sameRoute(g_isolated, proxy))
        return QStringLiteral("another proxy already isolates the profiles of this process");
    return {};
}

bool IsolatedProxy::apply(QObject *profile, const QNetworkProxy &proxy)
{
    const QString why = profile ? refusal(proxy) : QStringLiteral("no profile");
    if (!why.isEmpty()) {
        qWarning().noquote() << "Proxy isolation not available:" << why;
        return false;
    }
    // Also when it is the application proxy already: setting it turns off the
    // system proxy configuration, which the engine would follow instead.
    QNetworkProxy::setApplicationProxy(proxy);
    g_isolated = proxy;
    g_hasIsolated = true;
    return true;
}
