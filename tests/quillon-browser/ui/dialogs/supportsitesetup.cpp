// The set-up of the support popup's cases: a support site on 127.0.0.1 that counts the
// requests for its page, and the controller's support address as a value the cases write.
#include "localhttpserver.h"
#include "quicktestsetup.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlPropertyMap>

#include <algorithm>

namespace {

// A red page filling the view, so that its corners show where the frame clips it.
const QByteArray SupportPage =
    "<!doctype html><html><body style=\"margin:0;background:#E53935\"></body></html>";

class SupportSite : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString url READ url CONSTANT)
    Q_PROPERTY(int requests READ requests NOTIFY requestsChanged)

public:
    SupportSite()
    {
        m_server.setResponse("/support", 200, SupportPage,
                             {{"Content-Type", "text/html"}, {"Cache-Control", "no-store"}});
        m_server.listen();
        connect(&m_server, &LocalHttpServer::requestReceived, this,
                &SupportSite::requestsChanged);
    }

    QString url() const { return m_server.url(QStringLiteral("/support")); }
    // Only the page's own: the engine asks for "/favicon.ico" too, at times after the load.
    int requests() const
    {
        const QList<LocalHttpServer::Request> all = m_server.requests();
        return int(std::count_if(all.cbegin(), all.cend(), [](const LocalHttpServer::Request &r) {
            return r.target == "/support";
        }));
    }

signals:
    void requestsChanged();

private:
    LocalHttpServer m_server;
};

class SupportSiteSetUp : public QuickTestSetUp
{
public:
    void beforeEngine() override
    {
        m_site = std::make_unique<SupportSite>();
        m_quillon.insert(QStringLiteral("support"), QString());
    }

    void engineAvailable(QQmlEngine *engine) override
    {
        engine->rootContext()->setContextProperty(QStringLiteral("quillon"), &m_quillon);
        engine->rootContext()->setContextProperty(QStringLiteral("supportSite"), m_site.get());
    }

private:
    std::unique_ptr<SupportSite> m_site;
    QQmlPropertyMap m_quillon;
};

} // namespace

std::unique_ptr<QuickTestSetUp> makeQuickTestSetUp()
{
    return std::make_unique<SupportSiteSetUp>();
}

#include "supportsitesetup.moc"
