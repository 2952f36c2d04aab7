// The set-up of the rule manager cases: `ruleFiles`, the rules files of the
// program's own folder with backends and real engines over them,
// `fileDialogs`, which answers Quick Dialogs' own file dialog, and
// `pseudoTranslation`, which marks every translated text while switched on.
#include "filedialogs.h"
#include "markingtranslator.h"
#include "pseudotranslationsetup.h"
#include "rulefiles.h"
#include "rules/rulemanagerbackend.h"

#include <QQmlContext>
#include <QQmlEngine>

namespace {

class RuleManagerTestSetUp : public PseudoTranslationSetUp
{
public:
    RuleManagerTestSetUp() : PseudoTranslationSetUp(std::make_unique<MarkingTranslator>()) {}

    void beforeEngine() override
    {
        qmlRegisterUncreatableType<RuleManagerBackend>(
            "NorvaRules", 1, 0, "RuleManagerBackend",
            QStringLiteral("made by ruleFiles.backend()"));
    }

    void engineAvailable(QQmlEngine *engine) override
    {
        PseudoTranslationSetUp::engineAvailable(engine);
        engine->rootContext()->setContextProperty(QStringLiteral("ruleFiles"),
                                                  new RuleFiles(engine));
        engine->rootContext()->setContextProperty(QStringLiteral("fileDialogs"),
                                                  new FileDialogs(engine));
    }
};

} // namespace

std::unique_ptr<QuickTestSetUp> makeQuickTestSetUp()
{
    return std::make_unique<RuleManagerTestSetUp>();
}
