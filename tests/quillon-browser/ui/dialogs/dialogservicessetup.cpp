// The set-up of the dialogs' Qt Quick Tests: DialogServices as `quillon`.
#include "dialogservices.h"
#include "quicktestsetup.h"

#include <QQmlContext>
#include <QQmlEngine>

namespace {

class DialogServicesSetUp : public QuickTestSetUp
{
public:
    // Made first, so that engineAvailable() has an object to publish.
    void beforeEngine() override { m_services = std::make_unique<DialogServices>(); }

    void engineAvailable(QQmlEngine *engine) override
    {
        // The context takes no ownership, so m_services has to keep the object alive as long as
        // QML can reach `quillon`.
        engine->rootContext()->setContextProperty(QStringLiteral("quillon"), m_services.get());
    }

private:
    std::unique_ptr<DialogServices> m_services;
};

} // namespace

std::unique_ptr<QuickTestSetUp> makeQuickTestSetUp()
{
    return std::make_unique<DialogServicesSetUp>();
}
