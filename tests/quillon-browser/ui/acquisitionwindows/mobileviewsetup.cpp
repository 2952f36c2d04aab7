#include "devicemanagerstandin.h"
#include "mirroring/scrcpyitem.h"
#include "quicktestsetup.h"

#include <QQmlContext>
#include <QQmlEngine>

namespace {

// The device view's world: the program's mirrored-screen item and a manager
// the cases drive.
class MobileViewSetUp : public QuickTestSetUp
{
public:
    void beforeEngine() override { qmlRegisterType<ScrcpyItem>("ScrcpyItem", 1, 0, "ScrcpyItem"); }
    void engineAvailable(QQmlEngine *engine) override
    {
        engine->rootContext()->setContextProperty(QStringLiteral("ScrcpyManager"), &m_manager);
    }

private:
    DeviceManagerStandIn m_manager;
};

} // namespace

std::unique_ptr<QuickTestSetUp> makeQuickTestSetUp()
{
    return std::make_unique<MobileViewSetUp>();
}
