#include "capture/workflow.h"

#include "capture/domainsettings.h"
#include "capture/vevovovir.h"

Workflow::Workflow(QObject *parent)
    : QObject(parent), m_engine(qobject_cast<Vevovovir *>(parent))
{
}

void Workflow::runBeforePageShot(const QString &url, QQuickWebEngineView *view)
{
    if (!m_engine || !view)
        return;
    const auto *settings = qobject_cast<DomainSettings *>(m_engine->getDomainSettings(url));
    if (!settings || settings->beforePageShotScript().isEmpty())
        return;
    // The page's own world: these scripts work with the page's own objects.
    view->runJavaScript(settings->beforePageShotScript());
}
