// The set-up of the table's cases: the controller as `quillon` and the tables as `tables`.
#include "quicktestsetup.h"
#include "tablefixtures.h"
#include "tablequillon.h"

#include <QQmlContext>
#include <QQmlEngine>

namespace {

class TableTestSetUp : public QuickTestSetUp
{
public:
    // The tables go with the engine, while the application still runs their database; the
    // cases check `tables.error`.
    void engineAvailable(QQmlEngine *engine) override
    {
        engine->rootContext()->setContextProperty(QStringLiteral("quillon"), &m_quillon);
        engine->rootContext()->setContextProperty(QStringLiteral("tables"),
                                                  new TableFixtures(engine));
    }

private:
    TableQuillon m_quillon;
};

} // namespace

std::unique_ptr<QuickTestSetUp> makeQuickTestSetUp()
{
    return std::make_unique<TableTestSetUp>();
}
