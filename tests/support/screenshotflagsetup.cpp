/*
 * Puts the flag object on the engine's root context, so the engine's QML documents share one
 * instance.
 */
#include "screenshotflagsetup.h"

#include <QQmlContext>
#include <QQmlEngine>

void ScreenshotFlagSetUp::engineAvailable(QQmlEngine *engine)
{
    engine->rootContext()->setContextProperty(QStringLiteral("quillon"), &m_quillon);
}

std::unique_ptr<QuickTestSetUp> makeQuickTestSetUp()
{
    return std::make_unique<ScreenshotFlagSetUp>();
}
