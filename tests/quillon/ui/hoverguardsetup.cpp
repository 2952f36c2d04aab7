// The set-up of the hover guard's cases: the case manager's QML elements and
// the window leave as `windowLeave`.
#include "quicktestsetup.h"
#include "ui/manageruitypes.h"
#include "windowleave.h"

#include <QQmlContext>
#include <QQmlEngine>

namespace {

class HoverGuardSetUp : public QuickTestSetUp
{
public:
    void beforeEngine() override { registerManagerUiTypes(); }

    void engineAvailable(QQmlEngine *engine) override
    {
        engine->rootContext()->setContextProperty(QStringLiteral("windowLeave"),
                                                  new WindowLeave(engine));
    }
};

} // namespace

std::unique_ptr<QuickTestSetUp> makeQuickTestSetUp()
{
    return std::make_unique<HoverGuardSetUp>();
}
