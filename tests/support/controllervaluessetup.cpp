/*
 * Fills a property map in the constructor and hands it to a test engine as a context property.
 */
#include "controllervaluessetup.h"

#include <QQmlContext>
#include <QQmlEngine>

ControllerValuesSetUp::ControllerValuesSetUp()
{
    // A map takes writes only to the keys it holds.
    for (const char *flag : {"isScreenshot", "isBusy", "isURLShown", "isUAShown", "isDualShown"})
        m_quillon.insert(QString::fromLatin1(flag), false);
    m_quillon.insert(QStringLiteral("loader"), QString());
}

void ControllerValuesSetUp::engineAvailable(QQmlEngine *engine)
{
    // The engine does not own the map, which must outlive its documents.
    engine->rootContext()->setContextProperty(QStringLiteral("quillon"), &m_quillon);
}

std::unique_ptr<QuickTestSetUp> makeQuickTestSetUp()
{
    return std::make_unique<ControllerValuesSetUp>();
}
