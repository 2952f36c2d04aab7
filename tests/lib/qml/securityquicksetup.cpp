// The set-up of the security component cases: the library initialised as a
// window program does before it loads QML, `securityHost`, which creates and
// configures facades in native code and reads the X11 selections, and
// `pseudoTranslation`, which marks every translated text while switched on.
#include "markingtranslator.h"
#include "norvalib.h"
#include "pseudotranslationsetup.h"
#include "security/securitytools.h"
#include "securitytoolshost.h"

#include <QQmlContext>
#include <QQmlEngine>

namespace {

class SecurityTestSetUp : public PseudoTranslationSetUp
{
public:
    SecurityTestSetUp() : PseudoTranslationSetUp(std::make_unique<MarkingTranslator>()) {}

    void beforeEngine() override
    {
        initializeLibrary();
        qmlRegisterUncreatableType<SecurityTools>(
            "NorvaSecurityTesting", 1, 0, "SecurityTools",
            QStringLiteral("made by securityHost.createTools()"));
    }

    void engineAvailable(QQmlEngine *engine) override
    {
        PseudoTranslationSetUp::engineAvailable(engine);
        engine->rootContext()->setContextProperty(QStringLiteral("securityHost"),
                                                  new SecurityToolsHost(engine));
    }
};

} // namespace

std::unique_ptr<QuickTestSetUp> makeQuickTestSetUp()
{
    return std::make_unique<SecurityTestSetUp>();
}
