#include "enginebridge/scriptresultrelay.h"

#include <QJSEngine>

ScriptResultRelay::ScriptResultRelay(QObject *parent)
    : QObject(parent)
{
}

QJSValue ScriptResultRelay::callbackFor(QJSEngine *engine, quint64 requestId)
{
    if (m_factory.isUndefined()) {
        QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
        m_factory = engine->evaluate(QStringLiteral(
            "(function (relay, id) {"
            "    return function (result) { relay.deliver(id, result); };"
            "})"));
    }
    return m_factory.call({engine->newQObject(this), QJSValue(static_cast<double>(requestId))});
}

void ScriptResultRelay::deliver(double requestId, const QJSValue &result)
{
    emit delivered(static_cast<quint64>(requestId), result.toVariant());
}
