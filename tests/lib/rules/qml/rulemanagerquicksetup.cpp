// The set-up of the rule manager cases: `ruleFiles`, the rules files of the
// program's own folder with backends and real engines over them.
#include "quicktestsetup.h"
#include "rulefiles.h"
#include "rules/rulemanagerbackend.h"

#include <QQmlContext>
#include <QQmlEngine>

namespace {

class RuleManagerTestSetUp : public QuickTestSetUp
{
public:
    void beforeEngine() override
    {
        qmlRegisterUncreatableType<RuleManagerBackend>(
            "NorvaRules", 1, 0, "RuleManagerBackend",
            QStringLiteral("made by ruleFiles.backend()"));
    }

    void engineAvailable(QQmlEngine *engine) override
    {
        engine->rootContext()->setContextProperty(QStringLiteral("ruleFiles"),
                                                  new RuleFiles(engine));
    }
};

} // namespace

std::unique_ptr<QuickTestSetUp> makeQuickTestSetUp()
{
    return std::make_unique<RuleManagerTestSetUp>();
}
