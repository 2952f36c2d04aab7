// The set-up of the explorer view's cases: the case manager's own QML
// elements and an explorer site of the test's own as `explorerSite`.
#include "explorersite.h"
#include "qml/elements/manageruitypes.h"
#include "quicktestsetup.h"

#include <QQmlContext>
#include <QQmlEngine>

namespace {

class ExplorerTestSetUp : public QuickTestSetUp
{
public:
    void beforeEngine() override { registerManagerUiTypes(); }

    void engineAvailable(QQmlEngine *engine) override
    {
        engine->rootContext()->setContextProperty(QStringLiteral("explorerSite"),
                                                  new ExplorerSite(engine));
    }
};

} // namespace

std::unique_ptr<QuickTestSetUp> makeQuickTestSetUp()
{
    return std::make_unique<ExplorerTestSetUp>();
}
