// The set-up of the live cookie panel's cases: the view types registered and the panel's
// host published as `cookieHost`.
#include "cookiepanelhost.h"
#include "quicktestsetup.h"

#include "qmlmodels/sortfilterproxymodel.h"

#include <QQmlContext>
#include <QQmlEngine>

namespace {

class CookiePanelHostSetUp : public QuickTestSetUp
{
public:
    void beforeEngine() override
    {
        SortFilterProxyModel::registerQmlTypes();
        m_host = std::make_unique<CookiePanelHost>();
        if (!m_host->start())
            qFatal("The cookie panel's host did not start");
    }

    void engineAvailable(QQmlEngine *engine) override
    {
        engine->rootContext()->setContextProperty(QStringLiteral("cookieHost"), m_host.get());
    }

private:
    std::unique_ptr<CookiePanelHost> m_host;
};

} // namespace

std::unique_ptr<QuickTestSetUp> makeQuickTestSetUp()
{
    return std::make_unique<CookiePanelHostSetUp>();
}
