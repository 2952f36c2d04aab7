// The security set-up in a network of the process's own whose resolver is
// `dnsResolver`: the network is entered before Xvfb or any thread starts. The
// resolver waits 15 seconds for a dropped query, longer than a dialog's own
// time-out.
#include "dnsresponder.h"
#include "scripteddnsresolver.h"
#include "securitytestsetup.h"

#include <QQmlContext>
#include <QQmlEngine>

namespace {

constexpr int ResolverTimeoutSeconds = 15;

class SecurityDnsTestSetUp : public SecurityTestSetUp
{
public:
    SecurityDnsTestSetUp()
    {
        enterNetworkWithOwnResolver(&m_networkError, ResolverTimeoutSeconds);
    }

    void engineAvailable(QQmlEngine *engine) override
    {
        SecurityTestSetUp::engineAvailable(engine);
        if (!m_resolver)
            m_resolver = std::make_unique<ScriptedDnsResolver>(m_networkError);
        engine->rootContext()->setContextProperty(QStringLiteral("dnsResolver"), m_resolver.get());
    }

    void afterTests() override { m_resolver.reset(); }

private:
    QString m_networkError;
    std::unique_ptr<ScriptedDnsResolver> m_resolver;
};

} // namespace

std::unique_ptr<QuickTestSetUp> makeQuickTestSetUp()
{
    return std::make_unique<SecurityDnsTestSetUp>();
}
