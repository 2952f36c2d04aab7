// The set-up of the table's cases: real tables as `tables` and the window's
// cursor, which QML cannot read, as `pointerCursor`.
#include "tablefixtures.h"
#include "pointercursor.h"
#include "quicktestsetup.h"

#include <QQmlContext>
#include <QQmlEngine>

namespace {

class TableTestSetUp : public QuickTestSetUp
{
public:
    void engineAvailable(QQmlEngine *engine) override
    {
        QQmlContext *context = engine->rootContext();
        context->setContextProperty(QStringLiteral("tables"), new TableFixtures(engine));
        context->setContextProperty(QStringLiteral("pointerCursor"), new PointerCursor(engine));
    }
};

} // namespace

std::unique_ptr<QuickTestSetUp> makeQuickTestSetUp()
{
    return std::make_unique<TableTestSetUp>();
}
