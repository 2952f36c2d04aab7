/*
 * Sets named values on the engine's root context, and reports a data folder fixed at build time.
 */
#include "contextpublisher.h"

#include <QQmlContext>
#include <QQmlEngine>

// The engine is also the parent and deletes this object, so m_engine stays valid.
ContextPublisher::ContextPublisher(QQmlEngine *engine)
    : QObject(engine), m_engine(engine)
{
}

void ContextPublisher::publish(const QString &name, const QVariant &value)
{
    m_engine->rootContext()->setContextProperty(name, value);
}

QString ContextPublisher::installedDataFolder() const
{
    return QStringLiteral(CASE_MANAGER_DATA_DIR);
}
