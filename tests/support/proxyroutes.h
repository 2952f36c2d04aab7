#pragma once

#include "localhttpserver.h"
#include "testproxy.h"

#include <QByteArray>
#include <QString>

// The routes a proxy test checks: a public-address lookup service on 127.0.0.1, reached
// through an HTTP and a SOCKS 5 proxy of the test's own that both ask for one user's
// credentials. The lookup is named by a host only the proxies resolve: Qt sends loopback
// hosts directly, so an answer proves the route.
struct ProxyRoutes
{
    static inline const QString LookupHost = QStringLiteral("lookup.test");
    static inline const QString User = QStringLiteral("investigator");
    static inline const QString Secret = QStringLiteral("Pr0xy-S3cret-Word");
    // What the lookup answers before and after a route changes.
    static inline const QByteArray FirstExit = R"({"ip":"198.51.100.7","ciso2":"NL"})";
    static inline const QByteArray SecondExit = R"({"ip":"203.0.113.9","ciso2":"SE"})";

    // All three listening, the proxies routing to the lookup; false when one could not.
    bool start();
    // The program's public-address lookup made this one, answering FirstExit.
    void useLookup();

    LocalHttpServer lookup;
    TestProxy http{TestProxy::Kind::Http};
    TestProxy socks{TestProxy::Kind::Socks5};
};
