/*
 * Hands the engine to the translation it owns, then exposes that object to QML.
 */
#include "pseudotranslationsetup.h"

#include <QQmlContext>
#include <QQmlEngine>

void PseudoTranslationSetUp::engineAvailable(QQmlEngine *engine)
{
    m_translation.setEngine(engine);
    engine->rootContext()->setContextProperty(QStringLiteral("pseudoTranslation"), &m_translation);
}
