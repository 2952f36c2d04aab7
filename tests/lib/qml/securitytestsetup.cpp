/*
 * Extends the translation set-up with the library's initialisation, a QML type and a host object
 * for each engine. The type is registered before an engine exists, so that documents can import it
 * once they load.
 */
#include "securitytestsetup.h"

#include "markingtranslator.h"
#include "norvalib.h"
#include "security/securitytools.h"
#include "securitytoolshost.h"

#include <QQmlContext>
#include <QQmlEngine>

SecurityTestSetUp::SecurityTestSetUp()
    : PseudoTranslationSetUp(std::make_unique<MarkingTranslator>())
{
}

void SecurityTestSetUp::beforeEngine()
{
    initializeLibrary();
    qmlRegisterUncreatableType<SecurityTools>(
        "NorvaSecurityTesting", 1, 0, "SecurityTools",
        QStringLiteral("made by securityHost.createTools()"));
}

void SecurityTestSetUp::engineAvailable(QQmlEngine *engine)
{
    PseudoTranslationSetUp::engineAvailable(engine);
    // The engine is the host's parent, so the host lives as long as the context that names it.
    engine->rootContext()->setContextProperty(QStringLiteral("securityHost"),
                                              new SecurityToolsHost(engine));
}
