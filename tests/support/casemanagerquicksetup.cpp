// The set-up of the case manager's Qt Quick Test programs (add_quick_test()
// SETUP): the case manager's own QML elements registered as its start-up
// registers them; the window leave and the window's cursor, which QML cannot
// send or read, as `windowLeave` and `pointerCursor`; the built translations
// as `managerLanguage`; the system clipboard as `systemClipboard`;
// `contextProperties`, through which cases publish their stand-ins; and
// `metaCall`, which calls a method by name as native code does.
#include "contextpublisher.h"
#include "managerlanguage.h"
#include "metacall.h"
#include "pointercursor.h"
#include "qml/elements/manageruitypes.h"
#include "quicktestsetup.h"
#include "systemclipboard.h"
#include "windowleave.h"

#include <QQmlContext>
#include <QQmlEngine>

namespace {

class CaseManagerQuickSetUp : public QuickTestSetUp
{
public:
    void beforeEngine() override { registerManagerUiTypes(); }

    void engineAvailable(QQmlEngine *engine) override
    {
        QQmlContext *context = engine->rootContext();
        context->setContextProperty(QStringLiteral("windowLeave"), new WindowLeave(engine));
        context->setContextProperty(QStringLiteral("pointerCursor"), new PointerCursor(engine));
        context->setContextProperty(QStringLiteral("managerLanguage"), new ManagerLanguage(engine));
        context->setContextProperty(QStringLiteral("systemClipboard"), new SystemClipboard(engine));
        context->setContextProperty(QStringLiteral("contextProperties"),
                                    new ContextPublisher(engine));
        context->setContextProperty(QStringLiteral("metaCall"), new MetaCall(engine));
    }
};

} // namespace

std::unique_ptr<QuickTestSetUp> makeQuickTestSetUp()
{
    return std::make_unique<CaseManagerQuickSetUp>();
}
