// The set-up of the live certificate panel's cases: the view types registered and the
// panel's host published as `tlsHost`.
#include "quicktestsetup.h"
#include "tlspanelhost.h"

#include "qmlmodels/sortfilterproxymodel.h"

#include <QQmlContext>
#include <QQmlEngine>

namespace {

class TlsPanelHostSetUp : public QuickTestSetUp
{
public:
    void beforeEngine() override
    {
        SortFilterProxyModel::registerQmlTypes();
        m_host = std::make_unique<TlsPanelHost>();
        if (!m_host->start())
            qFatal("The certificate panel's host did not start");
    }

    void engineAvailable(QQmlEngine *engine) override
    {
        engine->rootContext()->setContextProperty(QStringLiteral("tlsHost"), m_host.get());
    }

private:
    std::unique_ptr<TlsPanelHost> m_host;
};

} // namespace

std::unique_ptr<QuickTestSetUp> makeQuickTestSetUp()
{
    return std::make_unique<TlsPanelHostSetUp>();
}
