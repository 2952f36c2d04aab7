/*
 * Starts a lookup server and two proxies that lead to it, then points the program's address lookup
 * there; start() must come before useLookup(), which needs the port.
 */
#include "proxyroutes.h"

#include "foundation/systemvars.h"

bool ProxyRoutes::start()
{
    if (!lookup.listen())
        return false;
    for (TestProxy *proxy : {&http, &socks}) {
        if (!proxy->listen())
            return false;
        // The lookup listens first because its port is known only from then on.
        proxy->setDestination(lookup.port());
        proxy->requireCredentials(User, Secret);
    }
    return true;
}

void ProxyRoutes::useLookup()
{
    SystemVars::GetInstance()->ipServices = {
        QStringLiteral("http://%1:%2/ip").arg(LookupHost).arg(lookup.port())};
    lookup.setResponse("/ip", 200, FirstExit);
}
