#include "functionfilter.h"

#include <QAbstractItemModel>
#include <QJSEngine>
#include <QJSValue>

QStringList FunctionFilter::roleNames() const
{
    return m_roleNames;
}

void FunctionFilter::setRoleNames(const QStringList &names)
{
    if (names == m_roleNames)
        return;
    m_roleNames = names;
    emit roleNamesChanged();
    emit invalidated();
}

void FunctionFilter::invalidate()
{
    emit invalidated();
}

bool FunctionFilter::accepts(const QAbstractItemModel &model, const QModelIndex &row) const
{
    QJSEngine *engine = qjsEngine(this);
    if (!engine)
        return true;
    // The instance's own function, called as its method.
    const QJSValue self = engine->toScriptValue(const_cast<FunctionFilter *>(this));
    const QJSValue function = self.property(QStringLiteral("filter"));
    if (!function.isCallable())
        return true;
    const QHash<int, QByteArray> names = model.roleNames();
    QJSValue data = engine->newObject();
    for (const QString &name : m_roleNames) {
        const int role = names.key(name.toUtf8(), -1);
        data.setProperty(name, role < 0 ? QJSValue() : engine->toScriptValue(row.data(role)));
    }
    const QJSValue answer = function.callWithInstance(self, {data});
    return !answer.isError() && answer.toBool();
}
