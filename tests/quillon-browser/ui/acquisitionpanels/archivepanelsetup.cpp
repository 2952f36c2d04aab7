// The set-up of the web archive panel's cases: the stand-in model's type and the controller's
// capture flag, published as `quillon`, that the host binds the panel's palette to.
#include "archivemodelstandin.h"
#include "quicktestsetup.h"
#include "screenshotflag.h"

#include <QQmlContext>
#include <QQmlEngine>

namespace {

class ArchivePanelSetUp : public QuickTestSetUp
{
public:
    void beforeEngine() override
    {
        qmlRegisterType<ArchiveModelStandIn>("ArchivePanelTesting", 1, 0, "ArchiveModelStandIn");
    }

    void engineAvailable(QQmlEngine *engine) override
    {
        engine->rootContext()->setContextProperty(QStringLiteral("quillon"), &m_quillon);
    }

private:
    ScreenshotFlag m_quillon;
};

} // namespace

std::unique_ptr<QuickTestSetUp> makeQuickTestSetUp()
{
    return std::make_unique<ArchivePanelSetUp>();
}
