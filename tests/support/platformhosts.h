#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

class LocalHttpServer;

// Social platforms and other named sites answered by a server of the test's own:
// the engine resolves their host names to one port of 127.0.0.1 (a host-resolver
// rule given as an engine switch) and accepts that server's self-signed
// certificate, so pages load from https://www.tiktok.com/... without reaching
// the Internet. The switches must be known before the application object: use
// PLATFORM_ENGINE_TEST_MAIN, then PlatformHosts::listen() with a LocalHttpServer
// before the first page is loaded.
class PlatformHosts
{
public:
    // Takes the port once, held for the process so that no other program binds it
    // before the test's server, and returns the engine switches that route the hosts
    // to it. Sealed: every other name fails to resolve (loopback names and
    // addresses excepted), so that nothing of a page reaches a real site, plain
    // http to a routed host included.
    static QList<QByteArray> prepare(bool sealed = false);
    // prepare(), with the switches added to the engine's environment, each one quoted (the
    // resolver rules hold blanks): for programs whose application object is not the test's
    // own, called before the first web view.
    static void prepareEnvironment(bool sealed = false);
    // 0 before prepare().
    static quint16 port();
    // Makes the server listen over TLS on the port; false before prepare().
    static bool listen(LocalHttpServer &server);
    // The routed host names: the three platforms' main domains with and without
    // "www." and "m.", and "site-a.test", "site-b.test" for cross-site frames.
    static QStringList hosts();
    // "https://" + host + path.
    static QUrl url(const QString &host, const QString &path);
};

// main() of a QtTest class that loads pages of the routed hosts in web views.
#define PLATFORM_ENGINE_TEST_MAIN(TestClass)                                            \
    int main(int argc, char *argv[])                                                    \
    {                                                                                   \
        EngineTestSupport::prepare();                                                   \
        std::vector<char *> arguments =                                                 \
            EngineTestSupport::engineArguments(argc, argv, PlatformHosts::prepare());   \
        int count = int(arguments.size());                                              \
        const auto app = EngineTestSupport::createApplication(count, arguments.data()); \
        TestClass test;                                                                 \
        return QTest::qExec(&test, argc, argv);                                         \
    }
