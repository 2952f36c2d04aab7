#include "callbackprobe.h"

#include <QJSEngine>

void CallbackProbe::answer(bool ready)
{
    answers << ready;
    emit answered(ready);
}

QJSValue CallbackProbe::callback(QJSEngine *engine)
{
    // The engine must not take the probe over and delete it.
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
    const QJSValue wrap = engine->evaluate(QStringLiteral(
        "(function (probe) { return function (ready) { probe.answer(ready) } })"));
    return wrap.call({engine->newQObject(this)});
}
